// An X server of a test's own: Xvfb on a free display that it picks itself (-displayfd), started
// on a scratch folder (its log there) and stopped with SIGTERM when the object goes, so that it
// removes its socket and lock file. Header-only and free of the test framework; one thread.
#pragma once

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

class PrivateDisplay {
 public:
  // Waits up to 30 s for the server to name its display; display() is empty when it did not.
  explicit PrivateDisplay(const std::filesystem::path& scratch) {
    const auto numberFile = scratch / "xvfb.display";
    ChildOptions options;
    options.scratch = scratch;
    options.name = "xvfb";
    options.output = Output::Together;
    options.extraFiles[3] = numberFile;
    options.args = {"-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    xvfb_ = std::make_unique<ChildProcess>("Xvfb", options);
    if (!xvfb_->started()) return;
    const auto named = [&] { return ReadWholeFile(numberFile).find('\n') != std::string::npos; };
    if (WaitFor([&] { return named() || xvfb_->Ended(); }, 30) && named()) {
      const auto text = ReadWholeFile(numberFile);
      display_ = ":" + text.substr(0, text.find('\n'));
    }
  }
  ~PrivateDisplay() {
    xvfb_->Signal(SIGTERM);
    xvfb_->Wait(10);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }
  std::string log() const { return xvfb_->out(); }

 private:
  std::unique_ptr<ChildProcess> xvfb_;
  std::string display_;
};

}  // namespace testsupport
