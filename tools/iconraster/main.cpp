// iconraster SVG OUT_FOLDER SIDE...: writes the SVG rasterised at SIDE x SIDE pixels to
// OUT_FOLDER/SIDE.png for each side, with the SVG loader the app draws its pictures with, so that
// the installed PNG icons look like the window's icon. Exits 1 naming the file it could not read
// or write, 2 for a bad command line.
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr int kMaxSide = 1024;

bool ParseSide(const std::string& text, int& side) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
  return ec == std::errc() && ptr == text.data() + text.size() && side > 0 && side <= kMaxSide;
}

SurfacePtr Rasterise(const std::string& svg, int side) {
  SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
  if (!rw) return nullptr;
  SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, side, side));
  SDL_RWclose(rw);
  return surface;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: iconraster SVG OUT_FOLDER SIDE...\n");
    return 2;
  }
  const std::string svg = argv[1];
  const std::string folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    int side = 0;
    if (!ParseSide(argv[i], side)) {
      std::fprintf(stderr, "iconraster: expected a side from 1 to %d pixels, got '%s'\n", kMaxSide, argv[i]);
      return 2;
    }
    const SurfacePtr surface = Rasterise(svg, side);
    if (!surface || surface->w != side || surface->h != side) {
      std::fprintf(stderr, "iconraster: cannot rasterise %s at %dx%d: %s\n", svg.c_str(), side, side, SDL_GetError());
      return 1;
    }
    const std::string out = folder + "/" + std::to_string(side) + ".png";
    if (IMG_SavePNG(surface.get(), out.c_str()) != 0) {
      std::fprintf(stderr, "iconraster: cannot write %s: %s\n", out.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
