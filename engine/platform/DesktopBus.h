// The desktop's session bus (D-Bus, through sdbus-c++ on sd-bus): one connection per run, a source
// of the I/O loop, never a thread of its own. The loop's thread reads and writes the connection and
// runs every handler: a reply, a signal, a call to an object the app exports. Proxies and objects
// on the connection are made, used and destroyed on the loop's thread only: work from another
// thread goes through Run (or RunAndWait, for an owner's destructor that ends its proxies).
// Handlers must not block (no synchronous calls: use the proxies' async calls) and hand results
// to the main thread through Engine::Post. Without a session bus ConnectSession says so in one log
// line and gives nothing, and every feature built on the bus stays off.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/IoLoop.h"

namespace engine {

class DesktopBus {
 public:
  // Connects to the session bus that DBUS_SESSION_BUS_ADDRESS names (or the desktop's default) and
  // makes the connection a source of `loop`. Null, with one line in the log saying that the desktop
  // features are off and why, when there is none.
  static std::unique_ptr<DesktopBus> ConnectSession(IoLoop& loop);
  // Removes the source; the connection closes with it. Proxies and objects made on the connection
  // must go first.
  ~DesktopBus();
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // The connection, to make proxies and objects on, on the loop's thread only (in a task of Run or
  // a handler).
  sdbus::IConnection& connection() { return *connection_; }
  // The bus name the connection was given (":1.42").
  std::string uniqueName() const;
  // Runs `task` on the loop's thread soon, in order with the other tasks, then flushes what it sent.
  // From any thread; a task handed in after the bus began to go never runs.
  void Run(std::function<void(sdbus::IConnection&)> task);
  // Run, and returns once the task has run (at once on the loop's thread itself). Never from a
  // handler's caller that the loop waits for; the main thread may, since the loop never waits on it.
  void RunAndWait(std::function<void(sdbus::IConnection&)> task);
  IoLoop& loop() { return loop_; }

 private:
  DesktopBus(IoLoop& loop, std::unique_ptr<sdbus::IConnection> connection);
  // Takes every message waiting, then waits for what the connection waits for next.
  void Process();
  void Rearm();

  IoLoop& loop_;
  std::unique_ptr<sdbus::IConnection> connection_;
  IoLoop::SourceId descriptor_ = 0;
  IoLoop::SourceId timer_ = 0;
};

// The session bus's address as a client finds it: DBUS_SESSION_BUS_ADDRESS, else the bus socket of
// XDG_RUNTIME_DIR when there is one; empty when neither.
std::string SessionBusAddress();

}  // namespace engine
