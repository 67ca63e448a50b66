// Text laid out in lines: breaks between words (and after a hyphen), never inside one; a word wider
// than the line cut with "…"; explicit line breaks kept; grapheme clusters kept whole; and the
// drawing surface's text blocks laid out so, in the real fonts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/video/SdlDrawSurface.h"
#include "engine/video/SdlSupport.h"
#include "engine/video/TextLayout.h"

namespace {

// Every character (grapheme) ten units wide, so that a width of 10 n holds n of them.
int Monospace(std::string_view text) { return static_cast<int>(engine::Graphemes(text).size()) * 10; }

struct WrapCase {
  const char* text;
  int width;
  std::vector<std::string> lines;
};

TEST(TextLayout, LinesBreakBetweenWordsAndCutAWordLongerThanTheLine) {
  const std::vector<WrapCase> cases = {
      {"camera shutter", 100, {"camera", "shutter"}},
      {"camera-shutter", 100, {"camera-", "shutter"}},
      {"air horn", 100, {"air horn"}},
      {"a b c d e f", 50, {"a b c", "d e f"}},
      {"big   gap", 60, {"big", "gap"}},
      {"supercalifragilistic", 80, {"superca…"}},
      {"go supercalifragilistic now", 80, {"go", "superca…", "now"}},
      {"one\ntwo three", 200, {"one", "two three"}},
      {"one\n\ntwo", 200, {"one", "", "two"}},
      {"🔔 bell", 60, {"🔔 bell"}},
      {"🔔 bell ringing", 60, {"🔔 bell", "ringi…"}},
      {"anything", 0, {"anything"}},
      {"", 100, {""}},
      // Ideographs may break between any two of them.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 20, {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.width));
    const auto lines = engine::WrapLines(c.text, c.width, Monospace);
    EXPECT_EQ(lines, c.lines);
    for (const auto& line : lines) EXPECT_TRUE(c.width <= 0 || Monospace(line) <= c.width) << line;
  }
}

TEST(TextLayout, GraphemesKeepClustersWhole) {
  struct GraphemeCase {
    const char* text;
    std::vector<std::string> graphemes;
  };
  const std::vector<GraphemeCase> cases = {
      {"ab", {"a", "b"}},
      {"e\xCC\x81x", {"e\xCC\x81", "x"}},                                                // e + combining acute
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}},  // thumbs up, skin tone
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"}},        // a flag: two regional letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const auto g : engine::Graphemes(c.text)) got.emplace_back(g);
    EXPECT_EQ(got, c.graphemes);
  }
}

// The blocks the surface renders: as many lines as the words need, each within the wrap width.
TEST(TextLayout, TheSurfaceBreaksBlocksBetweenWordsInTheRealFonts) {
  const engine::sdl::SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32));
  const engine::sdl::RendererPtr renderer(SDL_CreateSoftwareRenderer(pixels.get()));
  engine::SdlDrawSurface surface(renderer.get(), engine::FindUiFonts());
  const auto size = [&](const std::string& text, int wrap) {
    engine::TextStyle style;
    style.text = text;
    style.fontSize = 20;
    style.wrapWidth = wrap;
    return surface.MeasureText(style);
  };
  const float line = size("camera", 0).y;
  const int word = static_cast<int>(std::ceil(size("shutter", 0).x)) + 2;
  ASSERT_GT(line, 0);
  struct BlockCase {
    const char* text;
    int lines;
  };
  const std::vector<BlockCase> cases = {
      {"camera shutter", 2},
      {"camera-shutter", 2},
      {"camerashutterclick", 1},  // cut with "…", not broken
      {"🔔 bell", 1},
      {"a b", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto block = size(c.text, word);
    EXPECT_EQ(std::lround(block.y / line), c.lines);
    EXPECT_LE(block.x, static_cast<float>(word));
  }
}

}  // namespace
