// The base of the tests that run the real program in a window: a private Xvfb display of its own
// (skipped where Xvfb or xdotool is missing), a scratch folder, xdotool on that display, and the
// app's process, killed if a test leaves it running. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/WaitFor.h"

namespace windowtest {

inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

inline bool Have(const char* program) { return !Capture(std::string("command -v ") + program).empty(); }

using testsupport::WaitFor;

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    dir_ = std::filesystem::temp_directory_path() / ("soundboard-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    display_ = 100 + getpid() % 100;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display_))) ++display_;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      const std::string d = ":" + std::to_string(display_);
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display_)); }, 10))
        << "Xvfb did not start";
  }
  void TearDown() override {
    if (app_ > 0) {
      kill(app_, SIGKILL);
      waitpid(app_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string Display() const { return ":" + std::to_string(display_); }
  std::string X(const std::string& args) { return Capture("DISPLAY=" + Display() + " xdotool " + args); }
  // Waits up to `seconds` for the app to end; its exit status (for WIFEXITED), or -1.
  int WaitForApp(double seconds) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(app_, &status, WNOHANG) == app_; }, seconds)) return -1;
    app_ = -1;
    return status;
  }

  std::filesystem::path dir_;
  int display_ = 0;
  pid_t xvfb_ = -1;
  pid_t app_ = -1;
};

}  // namespace windowtest
