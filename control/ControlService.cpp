// The hand-over between the control socket's thread and the main thread.
#include "control/ControlService.h"

#include <mutex>

#include "control/BoardCommands.h"
#include "engine/core/Log.h"

namespace control {

// What a posted request answers through: cleared before the server goes, so that a request posted
// but not yet run answers no one.
struct ControlService::Link {
  std::mutex mutex;
  ControlServer* server = nullptr;

  void Answer(ControlServer::Ticket ticket, Reply reply) {
    const std::lock_guard lock(mutex);
    if (server) server->Answer(ticket, std::move(reply));
  }
};

ControlService::ControlService(engine::Runtime& runtime, const SocketLocation& location, ServerLimits limits)
    : link_(std::make_shared<Link>()) {
  PrepareSocketFolder(location);
  if (!location.notice.empty()) engine::Log::Info(location.notice);
  std::weak_ptr<Link> weak = link_;
  server_ = std::make_unique<ControlServer>(
      runtime.ioLoop(), location.socket,
      [&runtime, weak](ControlServer::Ticket ticket, Request request) {
        runtime.engine().Post([weak, ticket, request = std::move(request)] {
          const auto link = weak.lock();
          if (!link) return;
          link->Answer(ticket, RunBoardCommand(request));
        });
      },
      limits);
  const std::lock_guard lock(link_->mutex);
  link_->server = server_.get();
  engine::Log::Debug("control: listening on " + location.socket.string());
}

ControlService::~ControlService() {
  {
    const std::lock_guard lock(link_->mutex);
    link_->server = nullptr;
  }
  server_.reset();
}

}  // namespace control
