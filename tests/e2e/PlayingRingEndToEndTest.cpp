// End to end: a headless run's screenshot of a tapped icon shows the ring round its art, in the
// ring's colour where nothing was before, starting from the top, with the label as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "support/Screenshot.h"

namespace {

using testsupport::Screenshot;
using Rgb = Screenshot::Rgb;

int Distance(const Rgb& a, const Rgb& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The rect [x, y, w, h] of the object at `path` in a scene dump.
const nlohmann::json* RectOf(const nlohmann::json& node, const std::string& path) {
  if (node.value("path", "") == path) return &node["rect"];
  if (const auto children = node.find("children"); children != node.end())
    for (const auto& child : *children)
      if (const auto* found = RectOf(child, path)) return found;
  return nullptr;
}

TEST(PlayingRingEndToEndTest, ATappedIconShowsItsRingAroundTheArtAndNotOverTheLabel) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  const auto script = dir / "ring.txt";
  std::ofstream(script) << "wait 0.2\ntap \"Continue\"\nwait 0.5\ndump " << (dir / "layout.json").string()
                        << "\nscreenshot " << (dir / "still.png").string() << "\ntap boing\nwait 0.2\nscreenshot "
                        << (dir / "playing.png").string() << "\nquit\n";
  const auto run = e2e::Run(dir, "--headless --seed 1 --ads-config none --data-dir " + (dir / "data").string() +
                                     " --script " + script.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto tree = nlohmann::json::parse(std::ifstream(dir / "layout.json"));
  const nlohmann::json* rect = nullptr;
  for (const auto& root : tree["objects"])
    if (!rect) rect = RectOf(root, "MainUI/Viewport/Content/RowTemplate/boing");
  ASSERT_NE(rect, nullptr) << tree.dump().substr(0, 400);
  const float x = (*rect)[0], y = (*rect)[1], cell = (*rect)[2];
  const Screenshot still(dir / "still.png"), playing(dir / "playing.png");
  ASSERT_TRUE(still.loaded() && playing.loaded()) << IMG_GetError();

  // The art's box is the cell less 32 units a side, 20 units up; the ring reaches 4 units beyond it
  // and is 8 wide: these probes are its middle. Just clockwise of its top it is filled after a fifth of
  // a second.
  const float cx = x + cell / 2, cy = y + cell / 2 - 20, radius = (cell - 64) / 2 + 4 - 8 / 2;
  const Rgb accent{255, 209, 61};
  for (const float degrees : {8.0f, 16.0f}) {
    SCOPED_TRACE(degrees);
    const float a = degrees * 3.14159265f / 180.0f;
    const int px = static_cast<int>(std::lround(cx + radius * std::sin(a)));
    const int py = static_cast<int>(std::lround(cy - radius * std::cos(a)));
    EXPECT_LT(Distance(playing.At(px, py), accent), 40) << "no ring where it starts";
    EXPECT_GT(Distance(still.At(px, py), accent), 200) << "the ring's colour was there before the tap";
  }
  // The label below the art reads as it did.
  int changed = 0;
  for (int ly = static_cast<int>(y + cell - 48); ly < static_cast<int>(y + cell); ++ly)
    for (int lx = static_cast<int>(x); lx < static_cast<int>(x + cell); ++lx)
      if (Distance(still.At(lx, ly), playing.At(lx, ly)) > 6) ++changed;
  EXPECT_EQ(changed, 0) << "the ring or the tap changed the label";
}

}  // namespace
