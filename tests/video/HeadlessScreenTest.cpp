// Real pixels from the off-screen screen (software renderer, no video driver): filled rects at
// their place over the background, text drawn inside its rect, clipping by a mask, the bounding
// box of turned rects and pictures, a ring's fill, canvas-group alpha, SVGs rasterised sharp at
// their drawn size, a missing picture logged once, the PNG a screenshot writes, and characters
// the UI font lacks drawn from the fallback fonts.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "VideoTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/video/HeadlessVideo.h"
#include "support/TempDir.h"

namespace videotest {
namespace {

using engine::Color;

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kBlack{0, 0, 0, 1};

class HeadlessScreenTest : public SceneTest {
 protected:
  engine::ScreenPixels Capture() { return video.Capture(Items()); }
  engine::HeadlessVideo video{kWidth, kHeight};
};

TEST_F(HeadlessScreenTest, RectsLandOnTheirPixelsOverTheBackground) {
  Load({Canvas(
      {Object("Red", {At(10, 10, 100, 100), Fill("#FF0000")}), Object("Label", {At(120, 10, 70, 40),
                                                                                {{"type", "Text"},
                                                                                 {"text", "Hi"},
                                                                                 {"fontSize", 30},
                                                                                 {"color", "#FFFFFF"},
                                                                                 {"alignment", "MiddleCenter"}}})})});
  const auto s = Capture();
  ASSERT_EQ(s.width, kWidth);
  ASSERT_EQ(s.height, kHeight);
  for (auto [x, y] : {std::pair{60, 60}, {10, 10}, {109, 109}}) EXPECT_TRUE(Near(s.At(x, y), kRed)) << x << "," << y;
  for (auto [x, y] : {std::pair{9, 60}, {110, 60}, {60, 9}, {60, 110}, {5, 140}})
    EXPECT_TRUE(Near(s.At(x, y), kBlue)) << x << "," << y << " " << Describe(s.At(x, y));

  // The text put light pixels inside its rect and none outside it.
  const Box text = BoxOf(s, {1, 1, 1, 1}, 0.3f);
  ASSERT_GT(text.width(), 5);
  EXPECT_GE(text.x0, 120);
  EXPECT_LE(text.x1, 189);
  EXPECT_GE(text.y0, 10);
  EXPECT_LE(text.y1, 49);
}

TEST_F(HeadlessScreenTest, MaskClipsItsChildren) {
  Load({Canvas({Object("Viewport", {At(50, 50, 60, 40), {{"type", "RectMask"}}},
                       {Object("Big", {At(-40, -40, 200, 200), Fill("#FF0000")})})})});
  const Box red = BoxOf(Capture(), kRed);
  EXPECT_EQ(red.x0, 50);
  EXPECT_EQ(red.y0, 50);
  EXPECT_EQ(red.width(), 60);
  EXPECT_EQ(red.height(), 40);
}

TEST_F(HeadlessScreenTest, TurnedRectsAndPicturesCoverTheirTurnedBox) {
  struct TurnCase {
    const char* what;
    json graphic;
    Color colour;
    float ccwDegrees;
    int width, height;  // of the covered box
    int tolerance;      // pixels: the sharp corners of a diagonal rect are blended away at the tips
  };
  // A 80 x 20 bar centred at (100, 75).
  const std::vector<TurnCase> cases = {
      {"fill upright", Fill("#FF0000"), kRed, 0, 80, 20, 1},
      {"fill a quarter turn", Fill("#FF0000"), kRed, 90, 20, 80, 2},
      {"fill a clockwise quarter turn", Fill("#FF0000"), kRed, -90, 20, 80, 2},
      {"fill at 45 degrees", Fill("#FF0000"), kRed, 45, 71, 71, 4},
      {"picture a quarter turn", Picture("wide", "#00FF00"), kGreen, 90, 20, 80, 2},
      {"picture at 45 degrees", Picture("wide", "#00FF00"), kGreen, -45, 71, 71, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.UnloadScene();
    Load({Canvas({Object("Bar", {CentredAt(60, 65, 80, 20), c.graphic})}, "#000000")});
    engine::SceneObject::Find("Bar")->transform().SetRotation(engine::Quaternion::AngleZ(c.ccwDegrees));
    const Box box = BoxOf(Capture(), c.colour, 0.5f);
    EXPECT_NEAR(box.width(), c.width, c.tolerance);
    EXPECT_NEAR(box.height(), c.height, c.tolerance);
    EXPECT_NEAR((box.x0 + box.x1) / 2.0, 100, 1.5);
    EXPECT_NEAR((box.y0 + box.y1) / 2.0, 75, 1.5);
  }
}

TEST_F(HeadlessScreenTest, TurnsGoTheWayTheUserSeesThem) {
  // The left (red) half of a picture: after a clockwise quarter turn (negative z) it is on top.
  Load({Canvas({Object("Icon", {CentredAt(60, 35, 80, 80), Picture("halves")})}, "#000000")});
  engine::SceneObject::Find("Icon")->transform().SetRotation(engine::Quaternion::AngleZ(-90));
  const auto s = Capture();
  EXPECT_TRUE(Near(s.At(100, 50), kRed, 0.1f)) << Describe(s.At(100, 50));
  EXPECT_TRUE(Near(s.At(100, 100), kGreen, 0.1f)) << Describe(s.At(100, 100));
}

// A ring fills clockwise from its top, turns with its object and stays a ring: its middle, the
// space outside it and the unfilled part of its track show what is behind.
TEST_F(HeadlessScreenTest, ARingFillsClockwiseFromItsTop) {
  struct RingCase {
    const char* what;
    float fill;
    float ccwDegrees;
    std::vector<int> filled;  // of the probes at 45, 135, 225 and 315 degrees clockwise from the top
    bool track = false;       // a green track where the ring is not filled
  };
  const std::vector<RingCase> cases = {
      {"empty", 0.0f, 0, {}},
      {"a third", 0.3f, 0, {45}},
      {"past half", 0.6f, 0, {45, 135}},
      {"whole", 1.0f, 0, {45, 135, 225, 315}},
      {"a third, turned a quarter clockwise", 0.3f, -90, {135}},
      {"a third over its track", 0.3f, 0, {45}, true},
  };
  // A ring of radius 65 centred at (100, 75), 10 wide: its band runs from 55 to 65.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.UnloadScene();
    Load({Canvas({Object("Ring", {CentredAt(35, 10, 130, 130),
                                  {{"type", "Ring"},
                                   {"color", "#FF0000"},
                                   {"trackColor", c.track ? "#00FF00" : "#00000000"},
                                   {"fillAmount", c.fill},
                                   {"thickness", 10}}})},
                 "#000000")});
    engine::SceneObject::Find("Ring")->transform().SetRotation(engine::Quaternion::AngleZ(c.ccwDegrees));
    const auto s = Capture();
    for (const int degrees : {45, 135, 225, 315}) {
      const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
      const auto band = s.At(static_cast<int>(std::lround(100 + 60 * std::sin(a))),
                             static_cast<int>(std::lround(75 - 60 * std::cos(a))));
      const bool filled = std::find(c.filled.begin(), c.filled.end(), degrees) != c.filled.end();
      EXPECT_TRUE(Near(band, filled ? kRed : c.track ? kGreen : kBlack)) << degrees << " degrees: " << Describe(band);
      for (const float radius : {45.0f, 70.0f}) {  // inside and outside the band
        const auto off = s.At(static_cast<int>(std::lround(100 + radius * std::sin(a))),
                              static_cast<int>(std::lround(75 - radius * std::cos(a))));
        EXPECT_TRUE(Near(off, kBlack)) << degrees << " degrees at radius " << radius << ": " << Describe(off);
      }
    }
    EXPECT_TRUE(Near(s.At(100, 75), kBlack));
  }
}

TEST_F(HeadlessScreenTest, CanvasGroupAlphaHalvesTheColour) {
  Load({Canvas({Object("Group", {At(0, 0, 200, 150), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                       {Object("Red", {At(10, 10, 100, 100), Fill("#FF0000")})})},
               "#000000")});
  const auto s = Capture();
  EXPECT_TRUE(Near(s.At(60, 60), {0.5f, 0, 0, 1}, 3.0f / 255)) << Describe(s.At(60, 60));
  EXPECT_TRUE(Near(s.At(150, 60), kBlack));
}

TEST_F(HeadlessScreenTest, SvgsAreRasterisedAtTheirDrawnSize) {
  // 16 x 16 source drawn at 140 x 140: scaling the small raster up would smear the red/green
  // edge over many pixels, rasterising at size keeps it within a pixel or two.
  Load({Canvas({Object("Icon", {At(0, 0, 140, 140), Picture("halves")})}, "#000000")});
  const auto s = Capture();
  EXPECT_TRUE(Near(s.At(66, 70), kRed, 0.05f)) << Describe(s.At(66, 70));
  EXPECT_TRUE(Near(s.At(73, 70), kGreen, 0.05f)) << Describe(s.At(73, 70));
}

TEST_F(HeadlessScreenTest, AMissingPictureIsLoggedOnceAndDrawsNothing) {
  Load({Canvas({Object("Icon", {At(0, 0, 50, 50), Picture("halves")})}, "#000000")});
  engine::SceneObject::Find("Icon")->GetComponent<engine::Image>()->sprite.file = kFixtures + "/gone.svg";
  Capture();
  const auto s = Capture();
  EXPECT_TRUE(Near(s.At(25, 25), kBlack));
  EXPECT_TRUE(engine::Log::Contains("cannot draw " + kFixtures + "/gone.svg"));
}

TEST_F(HeadlessScreenTest, ScreenshotWritesAPngAtTheEmulatedSize) {
  Load({Canvas({Object("Red", {At(10, 10, 100, 100), Fill("#FF0000")})})});
  const testsupport::TempDir dir;
  const auto file = dir.path() / "shot.png";
  video.Screenshot(file.string(), Items());
  SDL_Surface* loaded = IMG_Load(file.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, kWidth);
  EXPECT_EQ(rgba->h, kHeight);
  const auto* p = static_cast<const Uint8*>(rgba->pixels) + 60 * rgba->pitch + 60 * 4;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  SDL_FreeSurface(rgba);

  // A folder is made when missing; one that cannot be (a file is in the way) is an error naming the file.
  const auto nested = dir.path() / "shots" / "a" / "shot.png";
  video.Screenshot(nested.string(), Items());
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
  const std::string blocked = (file / "shot.png").string();
  try {
    video.Screenshot(blocked, Items());
    ADD_FAILURE() << "expected a VideoError";
  } catch (const engine::VideoError& e) {
    EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos) << e.what();
  }
}

// Characters the UI font lacks come from the fallback fonts: an emoji in its own colours whatever
// the text's colour, another script as its letters rather than the boxes the UI font alone draws.
TEST_F(HeadlessScreenTest, CharactersTheUiFontLacksAreDrawnFromTheFallbackFonts) {
  struct FallbackCase {
    const char* what;
    const char* text;
    const char* colour;
    bool colourGlyph;
  };
  const std::vector<FallbackCase> cases = {
      {"an emoji in white text", "🔔 bell", "#FFFFFF", true},
      {"an emoji in dark text", "🔔", "#404040", true},
      {"Devanagari", "नमस्ते", "#FFFFFF", false},
      {"Thai", "สวัสดี", "#FFFFFF", false},
  };
  auto uiFontAlone = engine::FindUiFonts();
  ASSERT_FALSE(uiFontAlone.fallbacks.empty()) << "no fallback fonts installed (scripts/install-deps)";
  uiFontAlone.fallbacks.clear();
  engine::HeadlessVideo boxes{kWidth, kHeight, uiFontAlone};
  // Pixels with a hue of their own, and pixels lit at all, over the black background.
  const auto chromatic = [](const engine::ScreenPixels& s) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const Color c = s.At(x, y);
        n += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3f;
      }
    return n;
  };
  const auto differing = [](const engine::ScreenPixels& a, const engine::ScreenPixels& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += !Near(a.At(x, y), b.At(x, y), 0.2f);
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load({Canvas({Object("Label", {At(10, 10, 180, 60),
                                   {{"type", "Text"},
                                    {"text", c.text},
                                    {"fontSize", 36},
                                    {"color", c.colour},
                                    {"alignment", "MiddleCenter"}}})},
                 "#000000")});
    const auto drawn = Capture();
    const auto boxed = boxes.Capture(Items());
    EXPECT_GT(BoxOf(drawn, {0, 0, 0, 1}, 0.05f).width(), 0);
    if (c.colourGlyph) {
      EXPECT_GT(chromatic(drawn), 200);
      EXPECT_EQ(chromatic(boxed), 0) << "the UI font alone draws a box in the text's colour";
    } else {
      EXPECT_EQ(chromatic(drawn), 0);
    }
    EXPECT_GT(differing(drawn, boxed), 100) << "drawn as the UI font's boxes";
  }
}

TEST(HeadlessVideo, RejectsADegenerateSize) { EXPECT_THROW(engine::HeadlessVideo(0, 100), engine::VideoError); }

}  // namespace
}  // namespace videotest
