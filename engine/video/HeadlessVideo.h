// The emulated screen without a window: a software renderer on a plain surface of the emulated
// size (no video driver needed), painted with the same UiPainter and SdlDrawSurface as a window.
// Runs that only need screenshots make one on demand. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/video/Fonts.h"
#include "engine/video/VideoBackend.h"

namespace engine {

class HeadlessVideo : public VideoBackend {
 public:
  // A `width` x `height` screen. Throws VideoError for a bad size, a missing font or an SDL failure.
  HeadlessVideo(int width, int height, FontFiles fonts);
  HeadlessVideo(int width, int height) : HeadlessVideo(width, height, FindUiFonts()) {}
  ~HeadlessVideo() override;

  void Draw(const std::vector<UiDrawItem>& items) override;
  ScreenPixels Capture(const std::vector<UiDrawItem>& items) override;
  void Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) override;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  class Impl;
  int width_;
  int height_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
