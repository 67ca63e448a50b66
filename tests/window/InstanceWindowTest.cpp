// One board per data folder, with the board in a window: a second start with a folder hands it to
// the running board, which opens that folder's board in the same process; a plain second start
// brings the window to the front; a start with an option the board cannot take is still refused,
// and one facing a board that does not answer fails instead of waiting. The window's X11 class is
// the desktop entry's StartupWMClass. Waits are generous bounds of real time, never timed.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"

namespace {

namespace fs = std::filesystem;

class InstanceWindowTest : public windowtest::XvfbTest {
 protected:
  // The `soundboard` command on the display, on the board's data folder.
  testsupport::ChildRun Soundboard(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", data_.string()});
    return testsupport::RunChild(SOUNDBOARD_BINARY, OnDisplay("second", std::move(args)), 60);
  }
  // The window whose title matches `title`, waited for; "" when none shows.
  std::string Window(const std::string& title) const {
    const std::string id = X({"search", "--sync", "--onlyvisible", "--name", title}, 60);
    return id.substr(0, id.find('\n'));
  }
  // A folder board of one sound.
  fs::path Board(const std::string& name, const std::string& sound) const {
    const auto folder = dir_ / name;
    fs::create_directories(folder);
    fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / sound);
    return folder;
  }

  fs::path data_ = dir_ / "data";
};

// The value of `key` in the desktop entry's main group.
std::string DesktopEntryValue(const std::string& key) {
  std::ifstream in(SOUNDBOARD_DESKTOP_FILE);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[Desktop Action", 0) == 0) break;
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

TEST_F(InstanceWindowTest, ASecondStartHandsItsFolderOrAShowToTheRunningBoard) {
  const auto first = Board("First", "kick.wav"), second = Board("Second Board", "snare.wav");
  StartApp("app",
           {"--ads-config", "none", "--data-dir", data_.string(), "--board", first.string(), "--log-level", "info"},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const auto window = Window("^First .+ Soundboard$");
  ASSERT_FALSE(window.empty()) << AppLog();

  // The class the desktop matches the window to its entry by.
  auto xprop = OnDisplay("xprop", {"-id", window, "WM_CLASS"});
  xprop.output = testsupport::Output::Apart;
  const auto wmClass = testsupport::RunChild("xprop", xprop, 30).out;
  const auto startupClass = DesktopEntryValue("StartupWMClass");
  ASSERT_FALSE(startupClass.empty());
  EXPECT_NE(wmClass.find(", \"" + startupClass + "\""), std::string::npos) << wmClass;

  // A folder, as the desktop's "open with" gives it: the same process now shows that board.
  const auto pid = app_->pid();
  const auto open = Soundboard({second.string()});
  EXPECT_EQ(open.exitCode, 0) << open.out;
  EXPECT_NE(open.out.find("instance: handed over to the soundboard running on the data folder " +
                          fs::canonical(data_).string() + ": open the board of " + fs::canonical(second).string()),
            std::string::npos)
      << open.out;
  ASSERT_FALSE(Window("^Second Board .+ Soundboard$").empty()) << AppLog();
  EXPECT_FALSE(app_->Ended());
  EXPECT_EQ(app_->pid(), pid);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Soundboard({"list"}).out == "snare\n"; }, 30)) << AppLog();
  const auto settings = nlohmann::json::parse(
      std::ifstream(testsupport::UserFolders(dir_).config / "soundboard" / "settings.json"), nullptr, false);
  EXPECT_EQ(settings.value("recentBoards", nlohmann::json()),
            nlohmann::json({fs::canonical(second).string(), fs::canonical(first).string()}))
      << settings;

  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  } kStarts[] = {
      {"plain", {}, 0, "bring its window to the front"},
      {"typed", {"show"}, 0, ""},
      {"the board shown", {"--board", second.string()}, 0, "open the board of " + fs::canonical(second).string()},
      {"an option the board cannot take", {"--headless"}, 1, "is in use by another running soundboard (process "},
      {"a file for a folder", {(second / "snare.wav").string()}, 2, "FOLDER: expected a folder"},
  };
  for (const auto& c : kStarts) {
    SCOPED_TRACE(c.what);
    const auto run = Soundboard(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return AppLog().find("instance: the window brought to the front") != std::string::npos; }, 30))
      << AppLog();
  // Once, for the first start's folder: the board shown is only brought to the front.
  const std::string opening = "instance: opening the board of ";
  const auto log = AppLog();
  EXPECT_EQ(log.find(opening, log.find(opening) + 1), std::string::npos) << log;

  // A board that is stuck does not hold the next start up.
  app_->Signal(SIGSTOP);
  const auto stuck = Soundboard({});
  app_->Signal(SIGCONT);
  EXPECT_EQ(stuck.exitCode, 1) << stuck.out;
  EXPECT_NE(stuck.out.find("does not answer"), std::string::npos) << stuck.out;
  EXPECT_FALSE(app_->Ended()) << AppLog();
}

}  // namespace
