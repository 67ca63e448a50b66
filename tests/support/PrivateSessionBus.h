// A session bus of a test's own: a dbus-daemon on a socket in a scratch folder, stopped with SIGTERM
// when the object goes. Its clients add Env() to their environment (or connect to address()), so
// nothing reaches the real user's bus. Header-only and free of the test framework; one thread.
#pragma once

#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

class PrivateSessionBus {
 public:
  static bool Installed() { return OnPath("dbus-daemon"); }

  // Starts the daemon, its socket and log in `scratch` (made if missing), and waits up to 30 s for
  // the socket; address() is empty when it did not come.
  explicit PrivateSessionBus(const std::filesystem::path& scratch) : socket_(scratch / "bus") {
    ChildOptions options;
    options.scratch = scratch;
    options.name = "session-bus";
    options.output = Output::Together;
    options.args = {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket_.string()};
    daemon_ = std::make_unique<ChildProcess>("dbus-daemon", options);
    if (daemon_->started() && WaitFor([&] { return std::filesystem::exists(socket_) || daemon_->Ended(); }, 30) &&
        std::filesystem::exists(socket_))
      address_ = "unix:path=" + socket_.string();
  }
  ~PrivateSessionBus() {
    daemon_->Signal(SIGTERM);
    daemon_->Wait(10);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // "unix:path=...", or empty when the daemon did not start.
  const std::string& address() const { return address_; }
  std::map<std::string, std::optional<std::string>> Env() const { return {{"DBUS_SESSION_BUS_ADDRESS", address_}}; }
  std::string log() const { return daemon_->out(); }

 private:
  std::filesystem::path socket_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace testsupport
