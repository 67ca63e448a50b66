// The fit and its inverse.
#include "engine/video/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The smaller of the two axis ratios becomes the scale, and half the space left over on each axis
// becomes the offset. A 1000x1000 window with a 1000x500 screen gives min(1, 2) = 1 and an offset
// of (0, 250). A degenerate size returns early, keeping the scale nonzero for ToLayout's division.
Letterbox Letterbox::Fit(Vector2 window, Vector2 screen) {
  Letterbox box;
  box.screen = screen;
  if (window.x <= 0 || window.y <= 0 || screen.x <= 0 || screen.y <= 0) return box;
  box.scale = std::min(window.x / screen.x, window.y / screen.y);
  box.offset = {(window.x - screen.x * box.scale) * 0.5f, (window.y - screen.y * box.scale) * 0.5f};
  return box;
}

Vector2 Letterbox::ToLayout(Vector2 p) const { return {(p.x - offset.x) / scale, (p.y - offset.y) / scale}; }

Vector2 Letterbox::ToWindow(Vector2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }

Rect Letterbox::content() const { return {offset.x, offset.y, screen.x * scale, screen.y * scale}; }

Vector2 InitialWindowSize(Vector2 screen, Vector2 usable) {
  if (screen.x <= 0 || screen.y <= 0) return {1, 1};
  float scale = 1.0f;
  if (usable.x > 0 && usable.y > 0)
    scale = std::min({1.0f, usable.x * kWindowShare / screen.x, usable.y * kWindowShare / screen.y});
  // A 1000x2000 screen in 1920x1000 usable gives scale 0.425, so 425x850.
  return {std::max(1.0f, std::round(screen.x * scale)), std::max(1.0f, std::round(screen.y * scale))};
}

}  // namespace engine
