// The base of the tests that run the real program in a window: a private Xvfb display of its own
// (skipped where Xvfb or xdotool is missing), a scratch folder whose made-up user runs the app and
// xdotool on that display (the board's window, the pointer moved onto an object of a scene dump
// through the window's letterbox fit), and the app's process, killed if a test leaves it running.
// Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace windowtest {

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
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    xvfb_ = std::make_unique<testsupport::PrivateDisplay>(dir_);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start:\n" << xvfb_->log();
  }
  void TearDown() override {
    app_.reset();
    xvfb_.reset();
  }
  std::string Display() const { return xvfb_->display(); }

  // A child of the scratch folder's user on the display; its output in <name>.log.
  testsupport::ChildOptions OnDisplay(const std::string& name, std::vector<std::string> args) const {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = name;
    options.output = testsupport::Output::Together;
    options.args = std::move(args);
    options.env = {{"DISPLAY", Display()}};
    return options;
  }
  // Starts the app on the display with `args` and `env` (over the user's), its output in <name>.log.
  void StartApp(const std::string& name, std::vector<std::string> args,
                const std::map<std::string, std::optional<std::string>>& env = {}) {
    auto options = OnDisplay(name, std::move(args));
    options.env.insert(env.begin(), env.end());
    app_ = std::make_unique<testsupport::ChildProcess>(SOUNDBOARD_BINARY, options);
  }
  // One xdotool call on the display (at most `seconds`); its standard output.
  std::string X(const std::vector<std::string>& args, double seconds = 30) const {
    auto options = OnDisplay("xdotool", args);
    options.output = testsupport::Output::Apart;
    return testsupport::RunChild("xdotool", options, seconds).out;
  }
  // The id of the board's window, waited for; "" when none shows.
  std::string BoardWindow() const {
    const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "^Soundboard$"});
    return id.substr(0, id.find('\n'));
  }
  // Moves the pointer onto the centre of the object at `path` of the scene dump `layout` (and
  // waits until it is there): the emulated 1080 x 1920 screen is scaled to fit the window,
  // centred. False when either is missing.
  bool PointAt(const std::string& window, const std::filesystem::path& layout, const std::string& path) const {
    const auto tree = nlohmann::json::parse(std::ifstream(layout), nullptr, false);
    const nlohmann::json* object = nullptr;
    if (tree.is_discarded()) return false;
    for (const auto& root : tree["objects"])
      if (!object) object = FindPath(root, path);
    std::istringstream geometry(X({"getwindowgeometry", "--shell", window}));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    if (!object || width <= 0 || height <= 0) return false;
    const auto& rect = object->at("rect");
    const double lx = rect[0].get<double>() + rect[2].get<double>() / 2,
                 ly = rect[1].get<double>() + rect[3].get<double>() / 2;
    const double scale = std::min(width / 1080.0, height / 1920.0);
    const long wx = std::lround((width - 1080 * scale) / 2 + lx * scale),
               wy = std::lround((height - 1920 * scale) / 2 + ly * scale);
    X({"mousemove", "--sync", "--window", window, std::to_string(wx), std::to_string(wy)});
    return true;
  }
  // Waits up to `seconds` for the app to end (it is killed if it runs over); its exit code, -1
  // when it did not exit by itself.
  int WaitForApp(double seconds) { return app_->Wait(seconds); }
  std::string AppLog() const { return app_ ? app_->out() : std::string(); }
  // How many times the app's log holds `text`.
  std::size_t AppLogCount(const std::string& text) const {
    const std::string log = AppLog();
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // A control command to the app of the test's data folder (`soundboard --data-dir DATA COMMAND`);
  // its exit code, its output in <scratch>/<command>.out.
  int RunCommand(const std::string& command) {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = command;
    options.args = {"--data-dir", (dir_ / "data").string(), command};
    return testsupport::RunChild(SOUNDBOARD_BINARY, options, 60).exitCode;
  }
  // The settings file of the test's user.
  std::filesystem::path SettingsFile() const {
    return testsupport::UserFolders(dir_).config / "soundboard" / "settings.json";
  }

  testsupport::TempDir scratch_;
  std::filesystem::path dir_ = scratch_.path();
  std::unique_ptr<testsupport::PrivateDisplay> xvfb_;
  std::unique_ptr<testsupport::ChildProcess> app_;
};

}  // namespace windowtest
