// Fitting the emulated screen into a window: the largest scale that shows all of it with its
// aspect kept, centred, with bars on the two free sides; and back from window points to layout
// units. Also the window size a screen opens with on a desktop. Values only; any thread.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Letterbox {
  float scale = 1;  // window units per layout unit
  Vector2 offset;   // the screen's top-left corner in the window
  Vector2 screen;   // the emulated screen in layout units

  // The fit of `screen` inside `window` (both width, height). A degenerate size gives scale 1.
  static Letterbox Fit(Vector2 window, Vector2 screen);
  // A window point in layout units (points on the bars land outside the screen's rect).
  Vector2 ToLayout(Vector2 windowPoint) const;
  Vector2 ToWindow(Vector2 layoutPoint) const;
  // Where the screen is drawn in the window.
  Rect content() const;
};

// The window size that shows `screen` whole within `usable` (the desktop's free area): at most
// kWindowShare of it, never larger than the screen itself; at least 1 x 1.
inline constexpr float kWindowShare = 0.85f;
Vector2 InitialWindowSize(Vector2 screen, Vector2 usable);

}  // namespace engine
