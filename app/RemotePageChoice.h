// The phone remote as the options panel sees it: the person's choice (on or off, kept for the next
// run), the address a phone opens while the board listens, and a new address on request. The
// program provides one on the context in window runs (none otherwise, and the options panel then
// shows no phone remote). Main thread only.
#pragma once

#include <functional>
#include <string>

// What the panel says while the choice is on but no interface has an address a phone could reach.
inline constexpr const char* kNoReachableAddress = "No network address a phone could reach";

class RemotePageChoice {
 public:
  virtual ~RemotePageChoice() = default;

  // The person's choice: true while they want the board reachable, whether or not it listens.
  virtual bool chosen() const = 0;
  // Starts or stops listening and remembers the choice for the next run.
  virtual void Choose(bool on) = 0;
  // The whole address a phone opens, "http://HOST:PORT/?t=TOKEN", while the board listens; "" else.
  virtual std::string Url() const = 0;
  // Why the board does not listen although the choice is on (kNoReachableAddress, or what the
  // server said); "" otherwise.
  virtual std::string problem() const = 0;
  // A new token: every link handed out so far stops working.
  virtual void NewToken() = 0;
  // Called after every change of the choice, the address, the token or the problem; one listener
  // at a time (the panel, while it is enabled), {} to stop.
  virtual void SetOnChanged(std::function<void()> listener) = 0;
};

// "http://HOST:PORT" of `url`: its scheme and authority, without the path and the token.
std::string AddressWithoutToken(const std::string& url);
