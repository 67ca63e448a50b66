// The fit of the emulated screen in a window (scale, bars, the way back from window points to
// layout units) and the window size a screen opens with on a desktop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/video/Letterbox.h"

namespace {

using engine::Letterbox;
using engine::Vector2;

// One row of the fit table. `offset` is the top left corner of the drawn screen inside the window,
// so a window point maps to layout units as (point - offset) / scale. For the point on a bar that
// is (100 - 230) / 0.5 = -260: off-screen points are not clamped.
struct FitCase {
  const char* what;
  Vector2 window;
  Vector2 screen;
  float scale;
  Vector2 offset;
  // A window point and where it lands in layout units.
  Vector2 windowPoint;
  Vector2 layoutPoint;
};

TEST(Letterbox, FitsWithBarsAndMapsPointsBack) {
  const std::vector<FitCase> cases = {
      {"same size", {1080, 1920}, {1080, 1920}, 1, {0, 0}, {540, 960}, {540, 960}},
      {"half size", {540, 960}, {1080, 1920}, 0.5f, {0, 0}, {270, 480}, {540, 960}},
      {"wider window: bars left and right", {1000, 960}, {1080, 1920}, 0.5f, {230, 0}, {230, 0}, {0, 0}},
      {"taller window: bars above and below", {540, 1200}, {1080, 1920}, 0.5f, {0, 120}, {540, 1080}, {1080, 1920}},
      {"a point on a bar lands off the screen", {1000, 960}, {1080, 1920}, 0.5f, {230, 0}, {100, 480}, {-260, 960}},
      {"larger than the screen", {2160, 3840}, {1080, 1920}, 2, {0, 0}, {2, 2}, {1, 1}},
      {"landscape screen", {800, 800}, {2048, 1536}, 0.390625f, {0, 100}, {400, 400}, {1024, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The smaller of the two side ratios wins and the spare room is halved. Landscape row: 800 /
    // 2048 = 0.390625 beats 800 / 1536, the height becomes 600, and the 200 left over give an
    // offset of 100.
    const auto fit = Letterbox::Fit(c.window, c.screen);
    EXPECT_FLOAT_EQ(fit.scale, c.scale);
    EXPECT_NEAR(fit.offset.x, c.offset.x, 1e-3);
    EXPECT_NEAR(fit.offset.y, c.offset.y, 1e-3);
    const Vector2 p = fit.ToLayout(c.windowPoint);
    EXPECT_NEAR(p.x, c.layoutPoint.x, 1e-2);
    EXPECT_NEAR(p.y, c.layoutPoint.y, 1e-2);
    // The way back must undo ToLayout for off-screen points too: -260 * 0.5 + 230 = 100.
    const Vector2 back = fit.ToWindow(p);
    EXPECT_NEAR(back.x, c.windowPoint.x, 1e-2);
    EXPECT_NEAR(back.y, c.windowPoint.y, 1e-2);
    // The drawn screen stays inside the window.
    const auto r = fit.content();
    EXPECT_GE(r.x, -1e-3);
    EXPECT_GE(r.y, -1e-3);
    EXPECT_LE(r.x + r.width, c.window.x + 1e-2);
    EXPECT_LE(r.y + r.height, c.window.y + 1e-2);
  }
}

// A ratio taken from an empty window would be 0, and mapping back would divide by it. Scale 1 and
// no offset leave points unchanged.
TEST(Letterbox, ADegenerateWindowKeepsScaleOne) {
  const auto fit = Letterbox::Fit({0, 0}, {1080, 1920});
  EXPECT_EQ(fit.scale, 1.0f);
  EXPECT_EQ(fit.ToLayout({5, 7}), (Vector2{5, 7}));
}

TEST(Letterbox, InitialWindowFitsTheDesktop) {
  struct SizeCase {
    const char* what;
    Vector2 screen, usable, expected;
  };
  // A screen too large for the desktop shrinks until it fits 85% of the usable area: 1040 * 0.85 =
  // 884 high, then 884 * 1080 / 1920 = 497.25 wide. The comparison is exact, so the size has to
  // come out in whole units, here 497.
  const std::vector<SizeCase> cases = {
      {"phone on a 1080p desktop", {1080, 1920}, {1920, 1040}, {497, 884}},
      {"tablet on a 1440p desktop", {1536, 2048}, {2560, 1440}, {918, 1224}},
      {"small screen opens at its own size", {320, 480}, {1920, 1040}, {320, 480}},
      {"landscape screen on a narrow desktop", {2000, 1000}, {1000, 1000}, {850, 425}},
      {"unknown desktop: the screen's size", {1080, 1920}, {0, 0}, {1080, 1920}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::InitialWindowSize(c.screen, c.usable), c.expected);
  }
}

}  // namespace
