/*
 * Drives one sdbus connection from the I/O loop instead of a thread of its own. The connection's
 * descriptor and a timer are two sources of the loop, and both lead to Process, which handles what
 * is waiting and then lets Rearm set the events and the timeout wanted next. Work from elsewhere
 * is queued as tasks owned by the descriptor's source, so removing that source also drops the
 * tasks that have not run.
 */
#include "engine/platform/DesktopBus.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

// A variable that is set but empty counts as unset. With XDG_RUNTIME_DIR at /run/user/1000 the
// result is unix:path=/run/user/1000/bus, if that is a socket; a failed check reads as no socket
// rather than throwing.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code error;
    const auto socket = std::filesystem::path(runtime) / "bus";
    if (std::filesystem::is_socket(socket, error)) return "unix:path=" + socket.string();
  }
  return "";
}

std::unique_ptr<DesktopBus> DesktopBus::ConnectSession(IoLoop& loop) {
  std::unique_ptr<sdbus::IConnection> connection;
  // sd-bus would otherwise try to start a bus of its own for an X11 display.
  if (SessionBusAddress().empty()) {
    Log::Info("desktop bus: no session bus; the tray, the portal's shortcuts and the desktop's colour scheme are off");
    return nullptr;
  }
  try {
    connection = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& e) {
    Log::Info("desktop bus: no session bus (" + e.getMessage() +
              "); the tray, the portal's shortcuts and the desktop's colour scheme are off");
    return nullptr;
  }
  return std::unique_ptr<DesktopBus>(new DesktopBus(loop, std::move(connection)));
}

DesktopBus::DesktopBus(IoLoop& loop, std::unique_ptr<sdbus::IConnection> connection)
    : loop_(loop), connection_(std::move(connection)) {
  const auto poll = connection_->getEventLoopPollData();
  // The timer comes first: Process can run as soon as the descriptor is watched, and its Rearm
  // needs timer_.
  timer_ = loop_.AddTimer([this] { Process(); });
  descriptor_ = loop_.AddDescriptor(poll.fd, kIoReadable, [this](unsigned) { Process(); });
  // An empty task, for the Process that follows it: messages that came while connecting are taken
  // and the first events and timeout are set.
  Run([](sdbus::IConnection&) {});
}

DesktopBus::~DesktopBus() {
  loop_.Remove(descriptor_);
  loop_.Remove(timer_);
}

std::string DesktopBus::uniqueName() const { return connection_->getUniqueName(); }

void DesktopBus::Run(std::function<void(sdbus::IConnection&)> task) {
  loop_.Dispatch(descriptor_, [this, task = std::move(task)] {
    try {
      task(*connection_);
    } catch (const std::exception& e) {
      Log::Error(std::string("desktop bus: ") + e.what());
    }
    Process();
  });
}

void DesktopBus::RunAndWait(std::function<void(sdbus::IConnection&)> task) {
  // Waiting here would block the very thread that has to run the task. On this path an exception
  // reaches the caller; on the other it is logged by Run.
  if (loop_.OnLoopThread()) {
    task(*connection_);
    Process();
    return;
  }
  std::promise<void> done;
  auto ran = done.get_future();
  // The promise is kept until the task has run or been dropped with the source.
  auto keep = std::make_shared<std::promise<void>>(std::move(done));
  Run([task = std::move(task), keep](sdbus::IConnection& connection) {
    try {
      task(connection);
    } catch (...) {
      // The waiter is released before the exception goes on to Run, which logs it.
      keep->set_value();
      throw;
    }
    keep->set_value();
  });
  ran.wait();
}

void DesktopBus::Process() {
  try {
    while (connection_->processPendingRequest()) {
    }
  } catch (const std::exception& e) {
    // A handler that threw ends only its own message; the rest are taken on the next wake.
    Log::Error(std::string("desktop bus: ") + e.what());
  }
  Rearm();
}

// What sd-bus waits for can change with every message, so this follows each Process. Output left
// to send adds kIoWritable, and it goes again once sent, or the loop would wake without pause. A
// timeout of 250 ms arms the timer with 0.25; none disarms it.
void DesktopBus::Rearm() {
  const auto poll = connection_->getEventLoopPollData();
  unsigned events = 0;
  if (poll.events & POLLIN) events |= kIoReadable;
  if (poll.events & POLLOUT) events |= kIoWritable;
  loop_.SetEvents(descriptor_, events);
  if (const auto wait = poll.getRelativeTimeout()) loop_.ArmTimer(timer_, std::chrono::duration<double>(*wait).count());
  else loop_.DisarmTimer(timer_);
}

}  // namespace engine
