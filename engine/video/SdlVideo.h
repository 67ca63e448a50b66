// The app's window: a resizable SDL window sized to fit the emulated screen on the desktop. Each
// frame the UI is painted into a render target of the emulated size, which is then scaled into
// the window with its aspect kept (bars on the free sides) and shown, paced to the display. The
// window's mouse (and touch, which SDL reports as the mouse), wheel, keys and focus become
// WindowInput in layout units. As an engine module it can also hand them to the input module at
// the start of every frame (scripted runs). Main thread only; the input module is not owned.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/video/Fonts.h"
#include "engine/video/Letterbox.h"
#include "engine/video/VideoBackend.h"

namespace engine {

class InputModule;

// Who takes the window's events: the video itself at each frame's first step, or the window loop.
enum class EventPumping { EveryFrame, ByLoop };

class SdlVideo : public VideoBackend, public EngineModule {
 public:
  // Opens the window for a `width` x `height` emulated screen. Throws WindowUnavailable when SDL
  // has no display or renderer, VideoError for a missing font.
  SdlVideo(int width, int height, InputModule& input, const std::string& title, FontFiles fonts);
  SdlVideo(int width, int height, InputModule& input, const std::string& title = "Soundboard")
      : SdlVideo(width, height, input, title, FindUiFonts()) {}
  ~SdlVideo() override;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  void Draw(const std::vector<UiDrawItem>& items) override;
  ScreenPixels Capture(const std::vector<UiDrawItem>& items) override;
  bool WaitForEvent(double seconds) override;
  std::vector<WindowInput> TakeEvents() override;
  void Refresh() override;

  void SetEventPumping(EventPumping pumping) { pumping_ = pumping; }
  EventPumping eventPumping() const { return pumping_; }
  // EveryFrame: takes the window's events and hands them to the input module; a close asks the
  // app to quit.
  void ReadPlatformEvents() override;

  // Window points to layout units, for the window's current size.
  Letterbox pointerFit() const;
  bool hasVsync() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  InputModule& input_;
  EventPumping pumping_ = EventPumping::EveryFrame;
};

}  // namespace engine
