// The base of the tests that run the real program in a window: a private Xvfb display of its own
// (skipped where Xvfb or xdotool is missing), a scratch folder, xdotool on that display (the
// board's window, the pointer moved onto an object of a scene dump through the window's letterbox
// fit), and the app's process, killed if a test leaves it running. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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

// The object of that path in a scene dump's tree, or null.
inline const nlohmann::json* FindPath(const nlohmann::json& node, const std::string& path) {
  if (node.value("path", "") == path) return &node;
  for (const auto& child : node["children"])
    if (const auto* found = FindPath(child, path)) return found;
  return nullptr;
}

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
  // The id of the board's window, waited for; "" when none shows.
  std::string BoardWindow() {
    const std::string id = X("search --sync --onlyvisible --name '^Soundboard$' | head -n 1");
    return id.substr(0, id.find('\n'));
  }
  // Moves the pointer onto the centre of the object at `path` of the scene dump `layout`: the
  // emulated 1080 x 1920 screen is scaled to fit the window, centred. False when either is missing.
  bool PointAt(const std::string& window, const std::filesystem::path& layout, const std::string& path) {
    const auto tree = nlohmann::json::parse(std::ifstream(layout), nullptr, false);
    const nlohmann::json* object = nullptr;
    if (tree.is_discarded()) return false;
    for (const auto& root : tree["objects"])
      if (!object) object = FindPath(root, path);
    std::istringstream geometry(X("getwindowgeometry --shell " + window));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    if (!object || width <= 0 || height <= 0) return false;
    const auto& rect = object->at("rect");
    const double lx = rect[0].get<double>() + rect[2].get<double>() / 2, ly = rect[1].get<double>() + rect[3].get<double>() / 2;
    const double scale = std::min(width / 1080.0, height / 1920.0);
    const long wx = std::lround((width - 1080 * scale) / 2 + lx * scale), wy = std::lround((height - 1920 * scale) / 2 + ly * scale);
    X("mousemove --window " + window + " " + std::to_string(wx) + " " + std::to_string(wy));
    return true;
  }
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
