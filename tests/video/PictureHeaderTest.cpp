// A picture's natural size from its header: a table of SVG and PNG headers (units, viewBox
// fallbacks, prologs, malformed ones), the header's answer against the decoder's for every picture
// shipped and the test pictures, and the drawing surface decoding each picture only once: its size
// comes from the header, its pixels from one raster per drawn size.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/video/Fonts.h"
#include "engine/video/PictureHeader.h"
#include "engine/video/SdlDrawSurface.h"
#include "engine/video/SdlSupport.h"
#include "support/TempDir.h"

namespace {

using engine::Vector2;

const std::string kFixtures = std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures";

// The first 24 bytes of a PNG of `w` x `h`: signature, IHDR length and type, width, height.
std::string PngHeader(std::uint32_t w, std::uint32_t h, const char* type = "IHDR") {
  // The hex escape ends at "P", which is no hex digit, so the first byte stays 0x89.
  std::string b = "\x89PNG\r\n\x1a\n";
  // The explicit length keeps the leading zero bytes, where a plain C string would end at once.
  // The value is 13, the size of the IHDR data.
  b += std::string("\0\0\0\x0d", 4);
  b += type;
  // PNG stores numbers with the high byte first: 640 is 0x280 and goes out as 00 00 02 80.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
  return b;
}

// Feeds the bytes straight to the header reader, with no file or decoder involved, so each case
// shows one rule of the parsing.
TEST(PictureHeader, SizesFromSvgAndPngHeaders) {
  struct HeaderCase {
    const char* what;
    std::string bytes;
    // Empty means the header gives no usable size.
    std::optional<Vector2> size;
  };
  const std::string ns = R"(xmlns="http://www.w3.org/2000/svg")";
  // Lengths convert at 96 units per inch: 72pt, 2.54cm and 6pc (6 x 16) each give 96. A side that
  // is missing or relative is taken from the viewBox as it stands, without keeping the aspect:
  // height 50 with a 30 x 20 viewBox gives 30 x 50, not 75 x 50. The PNG cut to 20 bytes ends
  // after the width, before the height.
  const std::vector<HeaderCase> cases = {
      {"width and height", "<svg " + ns + R"( width="256" height="128" viewBox="0 0 10 10"/>)", Vector2{256, 128}},
      {"px and decimals", R"(<svg width="12.5px" height=" 40 ">)", Vector2{12.5f, 40}},
      {"absolute units at 96 per inch", R"(<svg width="1in" height="72pt">)", Vector2{96, 96}},
      {"cm, mm and pc", R"(<svg width="2.54cm" height="6pc"><rect/></svg>)", Vector2{96, 96}},
      {"no size: the viewBox's", R"(<svg viewBox="0 0 48 24">)", Vector2{48, 24}},
      {"viewBox with commas", R"(<svg viewBox="-5,-5, 30,  20">)", Vector2{30, 20}},
      {"relative sizes give way to the viewBox", R"(<svg width="100%" height="2em" viewBox="0 0 30 20">)",
       Vector2{30, 20}},
      {"one size given, the other from the viewBox", R"(<svg height="50" viewBox="0 0 30 20">)", Vector2{30, 50}},
      {"single quotes and spaces round =", "<svg width = '64' height='32'>", Vector2{64, 32}},
      {"a quoted > in an attribute", R"(<svg data-x="a>b" width="8" height="4">)", Vector2{8, 4}},
      {"attributes on several lines", "<svg\n  width=\"8\"\r\n\theight=\"9\"\n>", Vector2{8, 9}},
      {"prolog: BOM, declaration, comment, doctype with a subset",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\" height=\"1\"> -->\n"
       "<!DOCTYPE svg [ <!ENTITY e \"x>\"> ]>\n<svg width=\"20\" height=\"10\">",
       Vector2{20, 10}},
      {"a namespace prefix", R"(<svg:svg width="5" height="6">)", Vector2{5, 6}},
      {"neither size nor viewBox", R"(<svg xmlns="x">)", std::nullopt},
      {"a zero width and no viewBox", R"(<svg width="0" height="10">)", std::nullopt},
      {"a negative viewBox size", R"(<svg viewBox="0 0 -3 4">)", std::nullopt},
      {"a viewBox of three numbers", R"(<svg viewBox="0 0 3">)", std::nullopt},
      {"the root is not svg", R"(<html width="5" height="5">)", std::nullopt},
      {"an svg element that is not the root", R"(<g><svg width="5" height="5"></g>)", std::nullopt},
      {"a start tag cut off", R"(<svg width="5" height=)", std::nullopt},
      {"an unclosed comment", "<!-- <svg width=\"5\" height=\"5\">", std::nullopt},
      {"text, not markup", "width=5 height=5", std::nullopt},
      {"nothing", "", std::nullopt},
      {"png", PngHeader(640, 480), Vector2{640, 480}},
      {"png of one pixel", PngHeader(1, 1), Vector2{1, 1}},
      {"png of zero width", PngHeader(0, 10), std::nullopt},
      {"png whose first chunk is not IHDR", PngHeader(4, 4, "IDAT"), std::nullopt},
      {"png cut off in the IHDR", PngHeader(640, 480).substr(0, 20), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = engine::PictureSizeFromHeader(c.bytes);
    // Checked with ASSERT because the lines below dereference both optionals.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (!size) continue;
    EXPECT_FLOAT_EQ(size->x, c.size->x);
    EXPECT_FLOAT_EQ(size->y, c.size->y);
  }
}

TEST(PictureHeader, AgreesWithTheDecoderOnEveryPictureShipped) {
  std::vector<std::filesystem::path> files;
  // The iterator does not go into subfolders, and it throws if either folder is missing, which
  // fails the test.
  for (const auto& dir : {std::string(SOUNDBOARD_RESOURCE_DIR) + "/pictures", kFixtures})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".svg" || entry.path().extension() == ".png") files.push_back(entry.path());
  // A PNG made here, so that the table of formats is covered by real files too.
  testsupport::TempDir scratch;
  const auto png = scratch.path() / "three-by-five.png";
  {
    // The sides differ, so a reader that swapped width and height would be caught.
    engine::sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_EQ(IMG_SavePNG(surface.get(), png.c_str()), 0) << IMG_GetError();
  }
  files.push_back(png);
  // Guards against a loop that passes because it found nothing: the PNG made above counts as one,
  // so the two folders must supply at least three.
  ASSERT_GT(files.size(), 3u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    // The decoder's result serves as the reference. Its sides are whole pixels, so a picture with
    // a fractional size in its header would fail the comparison below.
    engine::sdl::SurfacePtr decoded(IMG_Load(file.c_str()));
    ASSERT_TRUE(decoded) << IMG_GetError();
    const auto size = engine::PictureSizeOfFile(file.string());
    ASSERT_TRUE(size.has_value());
    EXPECT_FLOAT_EQ(size->x, static_cast<float>(decoded->w));
    EXPECT_FLOAT_EQ(size->y, static_cast<float>(decoded->h));
  }
  // A file that is not there gives an empty result rather than an exception.
  EXPECT_FALSE(engine::PictureSizeOfFile(kFixtures + "/no-such-picture.svg").has_value());
}

// A drawing surface on SDL's software renderer over a plain surface.
class DrawSurfaceDecodes : public ::testing::Test {
 protected:
  DrawSurfaceDecodes()
      : pixels_(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32)),
        renderer_(SDL_CreateSoftwareRenderer(pixels_.get())),
        surface(renderer_.get(), engine::FindUiFonts()) {}

  // The first pair is the same for each quad, since these tests vary just the drawn size.
  static engine::DrawQuad Quad(float w, float h) { return {{100, 100}, {w, h}}; }

 private:
  // The order of these members matters: the renderer draws into the pixels and the surface uses
  // the renderer, so they are built in this order and destroyed in reverse.
  engine::sdl::SurfacePtr pixels_;
  engine::sdl::RendererPtr renderer_;

 protected:
  engine::SdlDrawSurface surface;
};

// Follows the decode counter through a size query, a first draw, a repeat and a new size: 0, 1, 1,
// 2.
TEST_F(DrawSurfaceDecodes, KeepingAPicturesAspectDecodesNothingAndEachDrawnSizeOnce) {
  const std::string wide = kFixtures + "/wide.svg";
  const auto size = surface.PictureSize(wide);
  ASSERT_TRUE(size.has_value());
  EXPECT_FLOAT_EQ(size->x, 40);
  EXPECT_FLOAT_EQ(size->y, 20);
  EXPECT_EQ(surface.picturesDecoded(), 0u) << "the natural size was read by rasterising the picture";

  surface.DrawPicture(wide, Quad(120, 60), {1, 1, 1, 1});
  surface.DrawPicture(wide, Quad(120, 60), {1, 1, 1, 1});
  EXPECT_EQ(surface.picturesDecoded(), 1u) << "the same size was rasterised again";
  // Half the earlier size, so the raster kept for 120 x 60 does not serve and a second one is
  // made.
  surface.DrawPicture(wide, Quad(60, 30), {1, 1, 1, 1});
  EXPECT_EQ(surface.picturesDecoded(), 2u);
  EXPECT_EQ(surface.cachedTextures(), 2u) << "one raster per drawn size";
}

TEST_F(DrawSurfaceDecodes, AFramesNewPicturesAreRasterisedBeforeItDrawsOnceEach) {
  const std::string wide = kFixtures + "/wide.svg", halves = kFixtures + "/halves.svg";
  const std::string missing = kFixtures + "/missing.svg";
  // Five entries but four different pairs of file and size, as wide at 120 x 60 comes twice. The
  // missing file yields no texture, which leaves three.
  const std::vector<engine::PictureDraw> frame = {
      {wide, {120, 60}}, {halves, {50, 50}}, {wide, {120, 60}}, {wide, {60, 30}}, {missing, {50, 50}}};
  surface.PreparePictures(frame);
  EXPECT_EQ(surface.picturesDecoded(), 4u) << "each file and size once, the missing one tried once";
  EXPECT_EQ(surface.cachedTextures(), 3u);
  // Drawing must find what was prepared. The failed file is drawn too, so its failure has to be
  // remembered as well, or the count checked below would rise.
  for (const auto& p : frame) surface.DrawPicture(p.file, Quad(p.size.x, p.size.y), {1, 1, 1, 1});
  surface.PreparePictures(frame);
  EXPECT_EQ(surface.picturesDecoded(), 4u) << "a prepared picture was rasterised again";
}

// A BMP is neither SVG nor PNG, so its size has to come from a full decode, and the surface must
// keep that result.
TEST_F(DrawSurfaceDecodes, APictureWhoseHeaderDoesNotTellIsDecodedOnceForSizeAndDrawing) {
  testsupport::TempDir scratch;
  const std::string bmp = scratch.File("seven-by-three.bmp");
  {
    engine::sdl::SurfacePtr made(SDL_CreateRGBSurfaceWithFormat(0, 7, 3, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_EQ(SDL_SaveBMP(made.get(), bmp.c_str()), 0) << SDL_GetError();
  }
  const auto size = surface.PictureSize(bmp);
  ASSERT_TRUE(size.has_value());
  EXPECT_FLOAT_EQ(size->x, 7);
  EXPECT_FLOAT_EQ(size->y, 3);
  surface.DrawPicture(bmp, Quad(70, 30), {1, 1, 1, 1});
  // Neither drawn size is the natural 7 x 3, yet both use the one decode: unlike an SVG, a bitmap
  // gains nothing from being decoded again for another size.
  surface.DrawPicture(bmp, Quad(35, 15), {1, 1, 1, 1});
  EXPECT_EQ(surface.picturesDecoded(), 1u) << "the decode that gave the size was not kept for drawing";

  const std::string gone = scratch.File("gone.svg");
  // The size query makes the one attempt at this file and the draw must not repeat it, so the
  // count goes from 1 to 2, not 3.
  EXPECT_FALSE(surface.PictureSize(gone).has_value());
  surface.DrawPicture(gone, Quad(50, 50), {1, 1, 1, 1});
  EXPECT_EQ(surface.picturesDecoded(), 2u) << "a missing picture was tried again";
}

}  // namespace
