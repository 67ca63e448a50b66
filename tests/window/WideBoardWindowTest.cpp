// A folder board in a real window lays out as wide as the window: under Xvfb, resized with
// xdotool, a 1600 x 900 window shows the board's icons more than three to a row (the scene dump's
// rows), they flow back to three when the window is resized to the phone's shape, and a click on
// an icon of the wide grid plays it. The built-in board keeps three to a row in the wide window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using windowtest::FindPath;
using windowtest::WaitFor;

namespace {

constexpr int kIcons = 40;

class WideBoardWindowTest : public windowtest::XvfbTest {
 protected:
  // The number of icons in each row of the dump's grid.
  static std::vector<std::size_t> RowSizes(const json& tree) {
    std::vector<std::size_t> sizes;
    for (const auto& root : tree["objects"])
      if (const auto* content = FindPath(root, "MainUI/Viewport/Content"))
        for (const auto& row : (*content)["children"]) sizes.push_back(row["children"].size());
    return sizes;
  }
  static json Read(const fs::path& dump) { return json::parse(std::ifstream(dump), nullptr, false); }
  // The layout's width: the screen's root spans it.
  static double ScreenWidth(const json& tree) {
    for (const auto& root : tree["objects"])
      if (root.value("path", "") == "MainUI") return root["rect"][2].get<double>();
    return 0;
  }
  // Runs the app on `args` with a script that closes the consent panel, dumps the scene, and dumps
  // it twice more, each time once a control command has acted (Next).
  void StartWithDumps(std::vector<std::string> args) {
    const auto script = dir_ / "dumps.txt";
    std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1\ndump " << Dump(0).string()
                          << "\nawait-command 120\nwait 0.3\ndump " << Dump(1).string()
                          << "\nawait-command 120\nwait 0.3\ndump " << Dump(2).string() << "\nwait 20\nquit\n";
    args.insert(args.end(), {"--log-level", "debug", "--ads-config", "none", "--data-dir", (dir_ / "data").string(),
                             "--script", script.string()});
    StartApp("app", std::move(args), {{"SDL_AUDIODRIVER", "dummy"}});
  }
  // How many frames the app has drawn at `width` x `height` pixels.
  std::size_t FramesDrawnAt(int width, int height) const {
    const std::string log = AppLog(), what = "drawn at " + std::to_string(width) + "x" + std::to_string(height) + " px";
    std::size_t n = 0;
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  // Resizes the window and waits for a frame drawn at `drawn` x `height`.
  bool ResizeAndWait(const std::string& window, int width, int height, int drawn) {
    const auto before = FramesDrawnAt(drawn, height);
    X({"windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
    return WaitFor([&] { return FramesDrawnAt(drawn, height) > before; }, 30);
  }
  // Lets the script go on to the dump `i` (a control command ends its wait) and waits for it.
  bool Next(int i) {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = "stop-all";
    options.args = {"--data-dir", (dir_ / "data").string(), "stop-all"};
    if (testsupport::RunChild(SOUNDBOARD_BINARY, options, 60).exitCode != 0) return false;
    return WaitFor([&] { return fs::exists(Dump(i)); }, 30);
  }
  fs::path Dump(int i) const { return dir_ / ("dump" + std::to_string(i) + ".json"); }
};

TEST_F(WideBoardWindowTest, AFolderBoardFillsAWideWindowAndFlowsBackWhenItIsNarrowed) {
  const auto folder = dir_ / "Wide";
  fs::create_directories(folder);
  for (int i = 0; i < kIcons; ++i) {
    const std::string name = (i < 9 ? "sound_0" : "sound_") + std::to_string(i + 1) + ".wav";
    fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / name);
  }
  StartWithDumps({"--board", folder.string()});
  const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "^Wide .+ Soundboard$"});
  const std::string window = id.substr(0, id.find('\n'));
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Dump(0)); }, 30)) << "no first dump:\n" << AppLog();
  const auto phone = RowSizes(Read(Dump(0)));
  ASSERT_FALSE(phone.empty());
  EXPECT_EQ(phone.front(), 3u) << "the window opens at the phone's shape";

  ASSERT_TRUE(ResizeAndWait(window, 1600, 900, 1600)) << "no frame drawn across the wide window:\n" << AppLog();
  ASSERT_TRUE(Next(1)) << "no second dump:\n" << AppLog();
  const auto wideTree = Read(Dump(1));
  const auto wide = RowSizes(wideTree);
  ASSERT_GE(wide.size(), 2u);
  EXPECT_GT(wide.front(), 3u) << "a wide window shows more than three to a row";
  for (std::size_t r = 0; r + 1 < wide.size(); ++r) EXPECT_EQ(wide[r], wide.front()) << "row " << r;
  const double width = ScreenWidth(wideTree);
  EXPECT_NEAR(width, 1600.0 * 1920 / 900, 1.0) << "the layout is as wide as the window";

  // A click on an icon of the wide grid, mapped at the scale that fits the screen's height.
  const json* icon = nullptr;
  for (const auto& root : wideTree["objects"])
    if (!icon) icon = FindPath(root, "MainUI/Viewport/Content/RowTemplate/sound_05.wav");
  ASSERT_NE(icon, nullptr) << "the fifth icon is not in the first row";
  const auto& rect = (*icon)["rect"];
  const double scale = 900.0 / 1920, offset = (1600 - width * scale) / 2;
  X({"mousemove", "--sync", "--window", window,
     std::to_string(std::lround(offset + (rect[0].get<double>() + rect[2].get<double>() / 2) * scale)),
     std::to_string(std::lround((rect[1].get<double>() + rect[3].get<double>() / 2) * scale))});
  // On a loaded machine a frame may come a second after the last, and a click across it reads as a
  // hold (a favourite); a few clicks, one of which plays, show the same.
  bool played = false;
  for (int click = 0; click < 3 && !played; ++click) {
    X({"click", "--window", window, "1"});
    played = WaitFor([&] { return AppLog().find("sound_05.wav") != std::string::npos; }, 10);
  }
  EXPECT_TRUE(played) << "the click did not play the icon under it:\n" << AppLog();

  ASSERT_TRUE(ResizeAndWait(window, 490, 870, 490)) << "no frame drawn at the phone's shape:\n" << AppLog();
  ASSERT_TRUE(Next(2)) << "no third dump:\n" << AppLog();
  const auto narrow = RowSizes(Read(Dump(2)));
  ASSERT_FALSE(narrow.empty());
  EXPECT_EQ(narrow.front(), 3u) << "the rows flow back to three at the phone's shape";
}

TEST_F(WideBoardWindowTest, TheBuiltInBoardKeepsThreeToARowInAWideWindow) {
  StartWithDumps({});
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Dump(0)); }, 30)) << "no first dump:\n" << AppLog();
  // The emulated screen fitted into 1600 x 900: 506 x 900 pixels, bars on either side.
  ASSERT_TRUE(ResizeAndWait(window, 1600, 900, 506)) << "no frame drawn in the wide window:\n" << AppLog();
  ASSERT_TRUE(Next(1)) << "no dump:\n" << AppLog();
  const auto tree = Read(Dump(1));
  const auto rows = RowSizes(tree);
  ASSERT_FALSE(rows.empty());
  for (const auto size : rows) EXPECT_LE(size, 3u);
  EXPECT_EQ(rows.front(), 3u);
  EXPECT_DOUBLE_EQ(ScreenWidth(tree), 1080.0) << "the emulated screen, letterboxed";
}

}  // namespace
