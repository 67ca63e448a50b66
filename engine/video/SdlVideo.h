// The app's window: a resizable SDL window sized to fit the emulated screen on the desktop. Each
// frame the UI is painted, in layout units, into a render target of the size the layout's screen
// takes in the window (its letterbox fit, bars on the free sides), which is then shown pixel for
// pixel: nothing is drawn larger than it is seen. The layout's screen is the emulated one, or, on a
// board that fills the window (Screen::fillsWindow), one of its height as wide as the window at the
// same scale: no bars then. The window's size is handed to Screen as events are taken, so the
// frame that follows lays out for it. A screenshot is painted at the layout screen's own size. It draws with SDL's
// software renderer unless the environment names another (SDL_RENDER_DRIVER). A frame that looks like the one on screen
// is neither painted nor presented again (but with RepaintUnchangedFrames). The window tells when the next present is
// due by the display's pacing, and the window loop waits for that. The window's mouse (and touch,
// which SDL reports as the mouse), wheel, keys and focus become WindowInput in layout units, which
// the window loop takes (TakeEvents) and hands to the input module. It opens at a place given
// (fitted onto the displays there are now) and tells its place back. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/video/Fonts.h"
#include "engine/video/Letterbox.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/WindowPlace.h"

namespace engine {

class SdlVideo : public VideoBackend {
 public:
  // Opens the window for a `width` x `height` emulated screen: at `place` put on the displays there
  // are now (PlaceOnDisplays), else centred at the size that fits the screen. Throws
  // WindowUnavailable when SDL has no display or renderer, VideoError for a missing font.
  SdlVideo(int width, int height, const std::string& title, FontFiles fonts, std::optional<WindowPlace> place = {});
  SdlVideo(int width, int height, const std::string& title = "Soundboard", std::optional<WindowPlace> place = {})
      : SdlVideo(width, height, title, FindUiFonts(), place) {}
  ~SdlVideo() override;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  void Draw(const std::vector<UiDrawItem>& items) override;
  // The items' pictures and texts made at the size the window shows them now.
  void Prepare(const std::vector<UiDrawItem>& items) override;
  ScreenPixels Capture(const std::vector<UiDrawItem>& items) override;
  void Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) override;
  bool WaitForEvent(double seconds) override;
  std::vector<WindowInput> TakeEvents() override;
  // Pushes an SDL user event (SDL_PushEvent may be called from any thread).
  void Wake() override;
  void Refresh() override;
  double SecondsToNextPresent() const override;
  void RepaintUnchangedFrames(bool repaint) override;
  bool WantsRepaint() const override;
  void BringToFront() override;
  void Hide() override;
  bool hidden() const override;

  // The window's icon, rasterised from an SVG file. False (logged) when the file cannot be read as
  // one; the window keeps the desktop's default icon then.
  bool SetIcon(const std::string& svgFile);

  // Where the window is now: its normal size and place (the last seen while it was neither
  // maximised nor minimised) and whether it is maximised.
  WindowPlace place() const;
  // Called (on the main thread, as the window's events are taken) each time the place changes: a
  // move, a resize, maximised or back. Empty: nobody is told.
  void SetOnPlaceChanged(std::function<void()> changed);

  // Window points to layout units, for the window's current size.
  Letterbox pointerFit() const;
  // The pixel size the last frame was painted at: the layout screen's fit in the window.
  Vector2 drawSize() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  bool targetShown_ = false;  // the render target holds the picture on screen
  bool repaintUnchanged_ = false;
};

// The name of the video driver SDL uses ("x11", "wayland", "offscreen", ...), or "" when SDL's
// video is not running.
std::string SdlVideoDriver();

}  // namespace engine
