// The packaged pictures through the image loader the app draws with (SDL2_image, which rasterises
// SVG): each loads, is square, has solid paint, and leaves its corners clear so that the round
// badges and rounded shapes sit on the background without a box around them. Main thread only.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr LoadRgba(const fs::path& file) {
  SurfacePtr loaded(IMG_Load(file.c_str()), SDL_FreeSurface);
  if (!loaded) return SurfacePtr(nullptr, SDL_FreeSurface);
  return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
}

Uint8 AlphaAt(const SDL_Surface& s, int x, int y) {
  const auto* row = static_cast<const Uint8*>(s.pixels) + y * s.pitch;
  return row[x * 4 + 3];  // RGBA32 is R, G, B, A in memory order
}

TEST(Pictures, EachLoadsSquareWithPaintAndClearCorners) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(SOUNDBOARD_RESOURCE_DIR) / "pictures"))
    if (entry.path().extension() == ".svg" || entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto image = LoadRgba(file);
    ASSERT_TRUE(image) << IMG_GetError();
    EXPECT_EQ(image->w, image->h);
    ASSERT_GT(image->w, 2);
    int solid = 0;
    for (int y = 0; y < image->h; ++y)
      for (int x = 0; x < image->w; ++x) solid += AlphaAt(*image, x, y) > 200;
    // An empty or nearly empty raster means the loader skipped the shapes.
    EXPECT_GT(solid, image->w * image->h / 10);
    const int last = image->w - 1;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
      EXPECT_LT(AlphaAt(*image, x, y), 16) << "corner " << x << "," << y << " is painted";
  }
}

}  // namespace
