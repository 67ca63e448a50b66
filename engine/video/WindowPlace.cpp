// The fit of a remembered window place to the displays there are now.
#include "engine/video/WindowPlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {
namespace {

std::int64_t Overlap(const DesktopRect& a, const DesktopRect& b) {
  using I = std::int64_t;
  const I w = std::min(I(a.x) + a.width, I(b.x) + b.width) - std::max(a.x, b.x);
  const I h = std::min(I(a.y) + a.height, I(b.y) + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// The squared distance from a point to the nearest point of `r`.
std::int64_t DistanceSquared(std::int64_t px, std::int64_t py, const DesktopRect& r) {
  const std::int64_t dx = std::max<std::int64_t>({std::int64_t(r.x) - px, 0, px - (std::int64_t(r.x) + r.width)});
  const std::int64_t dy = std::max<std::int64_t>({std::int64_t(r.y) - py, 0, py - (std::int64_t(r.y) + r.height)});
  return dx * dx + dy * dy;
}

// One axis: the size within the display's (at least `minSide` where it has room), then the start
// moved by the least that keeps it inside.
void FitAxis(int& start, int& size, int displayStart, int displaySize, int minSide) {
  size = std::clamp(size, std::min(minSide, displaySize), displaySize);
  start = std::clamp(start, displayStart, displayStart + displaySize - size);
}

}  // namespace

WindowPlace PlaceOnDisplays(const WindowPlace& place, const std::vector<DesktopRect>& displays, int minSide) {
  std::vector<DesktopRect> usable;
  for (const auto& d : displays)
    if (d.width > 0 && d.height > 0) usable.push_back(d);
  if (usable.empty()) return place;
  const DesktopRect window{place.x, place.y, std::max(place.width, 1), std::max(place.height, 1)};
  const DesktopRect* chosen = nullptr;
  std::int64_t best = 0;
  for (const auto& d : usable)
    if (const auto overlap = Overlap(window, d); overlap > best) {
      best = overlap;
      chosen = &d;
    }
  if (!chosen) {
    const std::int64_t cx = std::int64_t(window.x) + window.width / 2, cy = std::int64_t(window.y) + window.height / 2;
    std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
    for (const auto& d : usable)
      if (const auto distance = DistanceSquared(cx, cy, d); distance < nearest) {
        nearest = distance;
        chosen = &d;
      }
  }
  WindowPlace out = place;
  FitAxis(out.x, out.width, chosen->x, chosen->width, minSide);
  FitAxis(out.y, out.height, chosen->y, chosen->height, minSide);
  return out;
}

}  // namespace engine
