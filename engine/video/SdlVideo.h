// The app's window: a resizable SDL window sized to fit the emulated screen on the desktop. Each
// frame the UI is painted into a render target of the emulated size, which is then scaled into
// the window with its aspect kept (bars on the free sides) and shown, paced to the display. The
// window's mouse (and touch, which SDL reports as the mouse), wheel, keys and focus become
// WindowInput in layout units, which the window loop takes (TakeEvents) and hands to the input
// module. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/video/Fonts.h"
#include "engine/video/Letterbox.h"
#include "engine/video/VideoBackend.h"

namespace engine {

class SdlVideo : public VideoBackend {
 public:
  // Opens the window for a `width` x `height` emulated screen. Throws WindowUnavailable when SDL
  // has no display or renderer, VideoError for a missing font.
  SdlVideo(int width, int height, const std::string& title, FontFiles fonts);
  SdlVideo(int width, int height, const std::string& title = "Soundboard")
      : SdlVideo(width, height, title, FindUiFonts()) {}
  ~SdlVideo() override;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  void Draw(const std::vector<UiDrawItem>& items) override;
  ScreenPixels Capture(const std::vector<UiDrawItem>& items) override;
  void Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) override;
  bool WaitForEvent(double seconds) override;
  std::vector<WindowInput> TakeEvents() override;
  void Refresh() override;

  // Window points to layout units, for the window's current size.
  Letterbox pointerFit() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
