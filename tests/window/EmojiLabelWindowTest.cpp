// Labels in a real window: under Xvfb, a folder board whose files include an emoji runs in the
// board's window, and the screenshot it paints there (through the window's renderer and its font
// fallback chain) shows the emoji's colours in that label's strip, where a label of plain letters
// has next to none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;
using nlohmann::json;
using windowtest::FindPath;
using windowtest::WaitFor;

namespace {

const std::string kGrid = "MainUI/Viewport/Content/RowTemplate/";

class EmojiLabelWindowTest : public windowtest::XvfbTest {};

TEST_F(EmojiLabelWindowTest, AnEmojiLabelShowsItsColoursInTheWindow) {
  const std::string bell = "🔔 bell.wav", plain = "plain.wav";
  const auto folder = dir_ / "Bells";
  fs::create_directories(folder);
  for (const auto& name : {bell, plain})
    fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / name);
  const auto layout = dir_ / "layout.json", shot = dir_ / "shot.png";
  // The script holds the window open after the screenshot until a control command comes.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 1\ndump " << layout.string()
                                     << "\nscreenshot " << shot.string() << "\nawait-command 120\nquit\n";
  StartApp("app",
           {"--log-level", "debug", "--seed", "1", "--ads-config", "none", "--data-dir", (dir_ / "data").string(),
            "--board", folder.string(), "--script", (dir_ / "script.txt").string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "^Bells .+ Soundboard$"});
  ASSERT_FALSE(id.empty()) << "no window:\n" << AppLog();
  ASSERT_TRUE(WaitFor([&] { return AppLog().find("script: wrote the screenshot") != std::string::npos; }, 60))
      << "no screenshot:\n"
      << AppLog();
  testsupport::ChildOptions stop;
  stop.scratch = dir_;
  stop.name = "stop-all";
  stop.args = {"--data-dir", (dir_ / "data").string(), "stop-all"};
  ASSERT_EQ(testsupport::RunChild(SOUNDBOARD_BINARY, stop, 60).exitCode, 0);
  ASSERT_EQ(WaitForApp(60), 0) << AppLog();

  const auto tree = json::parse(std::ifstream(layout), nullptr, false);
  ASSERT_FALSE(tree.is_discarded());
  const testsupport::Screenshot picture(shot);
  ASSERT_TRUE(picture.loaded()) << IMG_GetError();
  // The same check as the headless screenshot's: strongly coloured pixels in the label's strip.
  const struct {
    const std::string& file;
    bool emoji;
  } cases[] = {{bell, true}, {plain, false}};
  for (const auto& c : cases) {
    const json* label = nullptr;
    for (const auto& root : tree["objects"])
      if (!label) label = FindPath(root, kGrid + c.file + "/Label");
    ASSERT_NE(label, nullptr) << c.file << ": " << tree.dump().substr(0, 400);
    const auto at = [&](int i) { return static_cast<int>((*label)["rect"][i].get<double>()); };
    const int coloured = picture.ColouredPixels(at(0), at(1), at(2), at(3));
    if (c.emoji) EXPECT_GT(coloured, 100) << c.file << ": the emoji is not drawn in colour";
    else EXPECT_LT(coloured, 10) << c.file << ": a label of letters shows colours";
  }
}

}  // namespace
