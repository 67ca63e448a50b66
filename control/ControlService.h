// The running board's control from outside: the control socket's server for this data folder,
// with each request carried out on the main thread. The server, on the run's I/O loop, posts a
// request to the engine (a frame's posted callbacks), which wakes the window loop asleep while
// nothing moves; the main thread runs it (BoardCommands) and hands the reply back. Made and destroyed on the main
// thread, inside the Runtime's life; after it has gone no posted request reaches anything.
#pragma once

#include <memory>

#include "control/ControlServer.h"
#include "control/client/ControlSocketPath.h"
#include "engine/runtime/Runtime.h"

namespace control {

class ControlService {
 public:
  // Prepares the socket's folder and listens. Throws std::runtime_error naming the socket or the
  // folder when it cannot.
  ControlService(engine::Runtime& runtime, const SocketLocation& location, ServerLimits limits = {});
  ~ControlService();
  ControlService(const ControlService&) = delete;
  ControlService& operator=(const ControlService&) = delete;

  const std::filesystem::path& socket() const { return server_->socket(); }

 private:
  struct Link;
  std::shared_ptr<Link> link_;
  std::unique_ptr<ControlServer> server_;
};

}  // namespace control
