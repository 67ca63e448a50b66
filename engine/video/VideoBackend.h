// What the app draws its emulated screen with: a window (SdlVideo) or an off-screen surface
// (HeadlessVideo). Either paints the UI's draw list with the same UiPainter, counts the frames it
// drew, tells whether the last frame looked different from the one before, and can read the
// screen back or write it as PNG. A window also hands over its input as WindowInput values, which
// the window loop takes. Nothing here depends on SDL; the SDL side is in SdlSupport. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"
#include "engine/ui/UiRenderer.h"
#include "engine/video/DrawSurface.h"

namespace engine {

class InputModule;

// The window could not be opened (no display, no video driver, no renderer); a caller may run
// headless instead.
class WindowUnavailable : public VideoError {
 public:
  using VideoError::VideoError;
};

// Wake: another thread asked for a frame (Wake()); it carries no input. Drop: files or folders
// were dropped on the window, all of one drop together.
enum class WindowInputKind {
  Press,
  Move,
  Release,
  SecondaryPress,
  SecondaryRelease,
  Wheel,
  KeyDown,
  KeyUp,
  Text,
  Focus,
  Quit,
  Redraw,
  Wake,
  Drop
};

// One thing that happened to the window, already in the engine's terms.
struct WindowInput {
  WindowInputKind kind = WindowInputKind::Redraw;
  Vector2 position;       // Press, Move: in layout units
  bool dragging = false;  // Move: the primary button is held
  float wheel = 0;        // Wheel: notches, positive = away from the user
  Key key{};              // KeyDown, KeyUp
  std::string text;       // Text: what was typed, UTF-8
  bool focused = true;    // Focus
  // Drop: the local paths, in the order the desktop gave them
  std::vector<std::string> paths;
  friend bool operator==(const WindowInput&, const WindowInput&) = default;
};

// Hands `event` to the input module; Quit and Redraw concern the loop and are left out.
void ApplyToInput(const WindowInput& event, InputModule& input);
// True when a frame should run for `event` soon: everything but redraws and moves without the
// button held (hovering changes nothing that is drawn).
bool NeedsFrame(const WindowInput& event);

// The emulated screen read back: RGBA bytes, rows top to bottom.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // The colour at a pixel (channels 0..1); out-of-range points read transparent black.
  Color At(int x, int y) const;
};

class VideoBackend : public UiRenderer {
 public:
  // UiRenderer::Draw paints the items into the emulated screen (a window also shows it) and
  // counts the frame.

  // Paints `items` into the emulated screen and reads it back (not counted as a frame drawn).
  virtual ScreenPixels Capture(const std::vector<UiDrawItem>& items) = 0;
  // Capture(items) written to `file` as PNG at the emulated resolution, its folder made if need be.
  // Throws VideoError naming the file when it cannot be written.
  virtual void Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) = 0;

  // Waits up to `seconds` (infinity: with no bound) for a window event without taking it; true
  // when one is waiting.
  virtual bool WaitForEvent(double seconds);
  // The window's pending events, in the order they happened.
  virtual std::vector<WindowInput> TakeEvents();
  // Any thread: ends a WaitForEvent now or soon and queues a Wake event, so that a window loop
  // asleep while nothing moves runs a frame for work posted from another thread. Nothing
  // off-screen, where frames never wait.
  virtual void Wake() {}
  // Shows the last drawn frame again (after the window was uncovered or resized).
  virtual void Refresh() {}
  // Seconds until a frame drawn now would be presented on time: presents are spaced by the
  // display's refresh period, and whoever runs frames waits this long before the next (a window
  // never sleeps for the pacing itself). Zero when one is due, and always off-screen.
  virtual double SecondsToNextPresent() const { return 0; }
  // A window keeps a frame that looks like the one it shows on screen without painting it again;
  // told to repaint, it paints and presents every frame (continuous drawing). Nothing off-screen.
  virtual void RepaintUnchangedFrames(bool /*repaint*/) {}
  // The picture on screen no longer fits the window (it was resized): the next frame must be drawn
  // even though nothing in it changed. Never off-screen.
  virtual bool WantsRepaint() const { return false; }
  // A window: shows it if hidden, restores it if minimised, raises it and gives it the keyboard's
  // focus, which brings the app to the foreground (its Focus input follows). Nothing off-screen.
  virtual void BringToFront() {}
  // A window: takes it off the screen (and the taskbar) until BringToFront; the run goes on.
  virtual void Hide() {}
  // The window is hidden (Hide); never off-screen.
  virtual bool hidden() const { return false; }

  // Frames handed to Draw, whether or not a window had to paint them again.
  std::int64_t framesDrawn() const { return framesDrawn_; }
  // The last frame drawn differs from the one drawn before it; false after the first frame, which
  // had nothing before it to differ from (and so shows no motion).
  bool lastFrameChanged() const { return lastFrameChanged_; }

 protected:
  // For Draw implementations: counts a frame of `items` and compares its signature with the last.
  void CountFrame(const std::vector<UiDrawItem>& items);

 private:
  std::int64_t framesDrawn_ = 0;
  bool lastFrameChanged_ = false;
  bool hasSignature_ = false;
  std::uint64_t signature_ = 0;
};

}  // namespace engine
