// The tab bar's arrows in a real window, under Xvfb: on a folder board of eight tabs the fifth tab
// lies beyond the window's right edge; a click on the right arrow brings it into sight, and a click
// on it then shows its sounds. The script's dumps give the places to click; a control command
// tells the script that the click before it was made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"
#include "support/SoundFolder.h"

namespace fs = std::filesystem;

namespace {

class TabArrowWindowTest : public windowtest::XvfbTest {
 protected:
  // A control command to the running app; its exit code.
  int Command(const std::vector<std::string>& command) const {
    std::vector<std::string> args = {"--data-dir", (dir_ / "data").string()};
    args.insert(args.end(), command.begin(), command.end());
    auto options = OnDisplay("command", args);
    options.env["SDL_AUDIODRIVER"] = "dummy";
    return testsupport::RunChild(SOUNDBOARD_BINARY, options, 60).exitCode;
  }
  // The rect of the object at `path` in the dump `file`, waited for; empty when there is none.
  static std::vector<double> RectIn(const fs::path& file, const std::string& path) {
    if (!windowtest::WaitFor([&] { return fs::exists(file); }, 60)) return {};
    const auto tree = nlohmann::json::parse(std::ifstream(file), nullptr, false);
    if (tree.is_discarded()) return {};
    for (const auto& root : tree["objects"])
      if (const auto* found = windowtest::FindPath(root, path)) return found->at("rect").get<std::vector<double>>();
    return {};
  }
};

TEST_F(TabArrowWindowTest, AClickOnTheArrowBringsTheFifthTabIntoSightAndAClickOnItShowsIt) {
  const auto board = dir_ / "My Sounds";
  for (int i = 1; i <= 8; ++i) {
    fs::create_directories(board / ("Tab " + std::to_string(i)));
    testsupport::WriteTone(board / ("Tab " + std::to_string(i)) / ("sound " + std::to_string(i) + ".wav"),
                           testsupport::kWav, 0.05);
  }
  const auto before = dir_ / "before.json", after = dir_ / "after.json";
  // A first run: the consent panel is closed first.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\ndump " << before.string()
                                     << "\nawait-command 60\ndump " << after.string()
                                     << "\nawait-command 60\nexpect \"sound 5\"\nquit\n";
  StartApp("app",
           {"--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--board", board.string(), "--script",
            (dir_ / "script.txt").string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const std::string fifth = "MainUI/TabBar/Tabs/Tab4";
  const auto out = RectIn(before, fifth);
  ASSERT_EQ(out.size(), 4u) << AppLog();
  EXPECT_GE(out[0], 1080.0) << "the fifth tab starts beyond the screen's right edge";
  const std::string window = X({"search", "--sync", "--onlyvisible", "--name", "Soundboard$"});
  const std::string id = window.substr(0, window.find('\n'));
  ASSERT_FALSE(id.empty()) << "no window:\n" << AppLog();

  const auto arrow = RectIn(before, "MainUI/TabBar/TabArrowRight");
  ASSERT_EQ(arrow.size(), 4u) << AppLog();
  ASSERT_TRUE(PointAt(id, before, "MainUI/TabBar/TabArrowRight"));
  X({"click", "--window", id, "1"});
  ASSERT_EQ(Command({"play", "Tab 1|sound 1.wav"}), 0) << AppLog();
  const auto in = RectIn(after, fifth);
  ASSERT_EQ(in.size(), 4u) << AppLog();
  EXPECT_LE(in[0] + in[2], 1080.0) << "the fifth tab is in sight";

  ASSERT_TRUE(PointAt(id, after, fifth));
  X({"click", "--window", id, "1"});
  ASSERT_EQ(Command({"play", "Tab 1|sound 1.wav"}), 0) << AppLog();
  EXPECT_EQ(WaitForApp(60), 0) << "the fifth tab's sound is not shown:\n" << AppLog();
}

}  // namespace
