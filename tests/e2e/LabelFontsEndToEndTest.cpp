// End to end: a headless screenshot of a folder board whose labels hold an emoji and a script the
// UI font lacks. The emoji label shows the emoji's colours, the emoji is its icon's initial, and
// the Devanagari label is drawn as letters, unlike a label of characters no font has (boxes).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "support/Screenshot.h"
#include "support/SoundFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Screenshot;
using Rgb = Screenshot::Rgb;

// The object at `path` in a scene dump.
const nlohmann::json* Find(const nlohmann::json& node, const std::string& path) {
  if (node.value("path", "") == path) return &node;
  if (const auto children = node.find("children"); children != node.end())
    for (const auto& child : *children)
      if (const auto* found = Find(child, path)) return found;
  return nullptr;
}

struct Rect {
  int x, y, w, h;
};

const std::string kGrid = "MainUI/Viewport/Content/RowTemplate/";
const std::string kBell = "🔔 bell.wav", kHindi = "नमस्ते.wav";
// Characters of the private use area: no font draws them, each one a box.
const std::string kBoxes = "\uE000\uE001\uE002\uE003\uE004\uE005.wav";

TEST(LabelFontsEndToEndTest, EmojiAndOtherScriptsShowAsThemselvesOnAFolderBoard) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  fs::create_directories(dir / "board");
  for (const auto& name : {kBell, kHindi, kBoxes})
    testsupport::WriteTone(dir / "board" / name, testsupport::kWav, 0.05);
  std::ofstream(dir / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\ndump " << (dir / "layout.json").string()
                                    << "\nscreenshot " << (dir / "shot.png").string() << "\nquit\n";
  const auto run = e2e::Run(dir, "--headless --seed 1 --no-ads --data-dir " + (dir / "data").string() + " --board " +
                                     (dir / "board").string() + " --script " + (dir / "script.txt").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto tree = nlohmann::json::parse(std::ifstream(dir / "layout.json"));
  const auto object = [&](const std::string& path) {
    const nlohmann::json* found = nullptr;
    for (const auto& root : tree["objects"])
      if (!found) found = Find(root, path);
    return found;
  };
  const auto rectOf = [&](const std::string& path) {
    const auto* found = object(path);
    if (!found) return Rect{0, 0, 0, 0};
    const auto& r = (*found)["rect"];
    return Rect{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3])};
  };
  const auto* initials = object(kGrid + kBell + "/Icon/Initials");
  ASSERT_NE(initials, nullptr) << tree.dump().substr(0, 400);
  EXPECT_EQ(initials->value("text", ""), "🔔B");

  const Screenshot shot(dir / "shot.png");
  ASSERT_TRUE(shot.loaded()) << IMG_GetError();
  // The label's strip holds the emoji's colours; the text itself and the background have next to none.
  const Rect bell = rectOf(kGrid + kBell + "/Label");
  ASSERT_GT(bell.w, 0);
  EXPECT_GT(shot.ColouredPixels(bell.x, bell.y, bell.w, bell.h), 100) << "the emoji is not drawn in colour";

  // Two labels of six code points each, at the same place in their cells: the Devanagari one is not
  // the boxes of the other.
  const Rect hindi = rectOf(kGrid + kHindi + "/Label"), boxes = rectOf(kGrid + kBoxes + "/Label");
  ASSERT_GT(hindi.w, 0);
  ASSERT_EQ(hindi.w, boxes.w);
  int differing = 0;
  for (int y = 0; y < hindi.h; ++y)
    for (int x = 0; x < hindi.w; ++x) {
      const Rgb a = shot.At(hindi.x + x, hindi.y + y), b = shot.At(boxes.x + x, boxes.y + y);
      differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90;
    }
  EXPECT_GT(differing, 100) << "the Devanagari label is drawn as boxes";
}

}  // namespace
