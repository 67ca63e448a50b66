// A PNG screenshot the app wrote, read with SDL_image as RGBA pixels, and the count of its strongly
// coloured pixels in a rectangle: colour emoji show there, grey text and a grey background do not.
// A test that includes it links SDL2 and SDL2_image. Single-threaded test use.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace testsupport {

class Screenshot {
 public:
  using Rgb = std::array<int, 3>;
  explicit Screenshot(const std::filesystem::path& file) {
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      image_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Screenshot() { SDL_FreeSurface(image_); }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;
  bool loaded() const { return image_ != nullptr; }
  int width() const { return image_ ? image_->w : 0; }
  int height() const { return image_ ? image_->h : 0; }
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(image_->pixels) + y * image_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  // Pixels of the rectangle (clipped to the picture) whose channels spread by more than 80 of 255.
  int ColouredPixels(int x, int y, int w, int h) const {
    int coloured = 0;
    for (int row = std::max(y, 0); row < std::min(y + h, height()); ++row)
      for (int col = std::max(x, 0); col < std::min(x + w, width()); ++col) {
        const Rgb p = At(col, row);
        coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
      }
    return coloured;
  }

 private:
  SDL_Surface* image_ = nullptr;
};

}  // namespace testsupport
