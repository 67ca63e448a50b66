// The window's place between runs, under Xvfb (one 1280 x 1024 screen, no window manager): a
// window moved and resized with xdotool is written to the settings file once it settles, and opens
// at that size and place at the next start; a folder board's remembered place that lies off the
// screen and is wider than it opens shrunk and moved onto it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"

namespace fs = std::filesystem;

namespace {

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << " at " << g.x << "," << g.y;
}

class WindowPlaceTest : public windowtest::XvfbTest {
 protected:
  fs::path Settings() const { return testsupport::UserFolders(dir_).config / "soundboard" / "settings.json"; }

  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args{"--ads-config", "none", "--data-dir", (dir_ / "data").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    StartApp("app", args, {{"SDL_AUDIODRIVER", "dummy"}});
  }
  // The board's window (a folder board's title ends in the app's name), waited for.
  std::string Window() const {
    const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "Soundboard$"});
    return id.substr(0, id.find('\n'));
  }
  // The settings file's place for boards of `kind`; null while there is none.
  nlohmann::json SavedPlace(const std::string& kind) const {
    const auto root = nlohmann::json::parse(std::ifstream(Settings()), nullptr, false);
    if (!root.is_object() || !root.contains("window") || !root["window"].contains(kind)) return nullptr;
    return root["window"][kind];
  }
  Geometry GeometryOf(const std::string& window) const {
    std::istringstream shell(X({"getwindowgeometry", "--shell", window}));
    Geometry g;
    for (std::string line; std::getline(shell, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::stoi(line.substr(eq + 1));
      if (key == "X") g.x = value;
      if (key == "Y") g.y = value;
      if (key == "WIDTH") g.width = value;
      if (key == "HEIGHT") g.height = value;
    }
    return g;
  }
  // Ends the app the way a desktop session does, and expects a clean end.
  void End() {
    app_->Signal(SIGTERM);
    const int code = WaitForApp(40);
    ASSERT_EQ(code, 0) << "the app " << app_->Describe() << ":\n" << AppLog();
  }
};

TEST_F(WindowPlaceTest, ASecondStartOpensWhereTheFirstEndedAndAPlaceOffTheScreenComesOntoIt) {
  fs::create_directories(Settings().parent_path());
  // The folder boards' place was on a display to the right that is gone, and wider than this one.
  std::ofstream(Settings()) << R"({"window": {"folder": {"x": 3000, "y": -400, "width": 2000, "height": 600}}})";

  Start({});
  std::string window = Window();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  const Geometry moved{300, 150, 600, 700};
  X({"windowsize", "--sync", window, "600", "700"});
  X({"windowmove", "--sync", window, "300", "150"});
  ASSERT_TRUE(windowtest::WaitFor([&] { return GeometryOf(window) == moved; }, 10)) << GeometryOf(window);
  const nlohmann::json place{{"x", 300}, {"y", 150}, {"width", 600}, {"height", 700}, {"maximised", false}};
  EXPECT_TRUE(windowtest::WaitFor([&] { return SavedPlace("built-in") == place; }, 30))
      << "written once the window has settled, while the run goes on: " << SavedPlace("built-in");
  End();
  EXPECT_EQ(SavedPlace("built-in"), place);
  EXPECT_EQ(SavedPlace("folder"),
            nlohmann::json({{"x", 3000}, {"y", -400}, {"width", 2000}, {"height", 600}, {"maximised", false}}))
      << "the other kind's place stays as it was";

  Start({});
  window = Window();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  EXPECT_EQ(GeometryOf(window), moved) << "the second start opens where the first ended";
  End();

  const auto board = dir_ / "board";
  fs::create_directories(board);
  Start({"--board", board.string()});
  window = Window();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  EXPECT_EQ(GeometryOf(window), (Geometry{0, 0, 1280, 600})) << "shrunk to the screen's width, moved onto it";
  End();
}

}  // namespace
