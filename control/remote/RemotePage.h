// The board's remote page: a small HTTP server on the local network that serves one page and the
// board's play, stop, stop-all and favourite commands to a phone's browser, each request carrying
// the board's token. The server's threads ("sb-http") never touch the board: every command is
// posted to the main thread (Engine::Post) and run there as the control socket's are
// (control::RunBoardCommand). Made, enabled, disabled and destroyed on the main thread; it lives on
// the run's context (context.Get<control::RemotePage>()) while the run lasts, and must go before the
// engine it posts to.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace control {

struct RemoteAddress {
  std::string host;  // an IPv4 address; empty: the address of the interface with the default route
  int port = 0;      // 0: any free port
  friend bool operator==(const RemoteAddress&, const RemoteAddress&) = default;
};

class RemotePage {
 public:
  // `dataFolder` keeps the token file ("remote-token").
  RemotePage(engine::Engine& engine, std::filesystem::path dataFolder);
  ~RemotePage();
  RemotePage(const RemotePage&) = delete;
  RemotePage& operator=(const RemotePage&) = delete;

  // Starts listening on `bindTo` (none, or an empty host: the default route's interface), after
  // stopping a server that listens already. False, with the reason in `why` (and the log), when
  // there is no address to listen on, the port cannot be bound or the token cannot be kept.
  bool Enable(std::optional<RemoteAddress> bindTo, std::string* why);
  void Disable();
  bool enabled() const;
  // The bound host and port, while enabled.
  std::optional<RemoteAddress> address() const;
  // "http://HOST:PORT/?t=TOKEN" while enabled, else "".
  std::string Url() const;
  // A new token now: every old link fails from the next request. Kept in the token file.
  void NewToken();

  // Main thread: enabled, address or token changed.
  std::function<void()> onChanged;

  struct Server;

 private:
  void Changed();

  engine::Engine& engine_;
  std::filesystem::path dataFolder_;
  std::shared_ptr<Server> server_;
};

}  // namespace control
