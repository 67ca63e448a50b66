// Where a window sits on the desktop and how large it is, and the rule that puts a remembered
// place back on the displays there are now. Values only; any thread.
#pragma once

#include <vector>

namespace engine {

// A rect in desktop coordinates (pixels of the screen, the primary display's top-left at 0, 0).
struct DesktopRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DesktopRect&) const = default;
};

// The window's inside (without the desktop's frame): its top-left corner and its normal size, the
// one it has when it is not maximised, and whether it is maximised.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximised = false;
  bool operator==(const WindowPlace&) const = default;
};

// `place` moved onto one of `displays` (each display's usable area, the primary one first): the
// display it overlaps most, else the nearest to its centre (the first of equals). A size larger
// than that display shrinks to it (not below `minSide`, where the display allows), and the window
// then moves by the least that keeps it whole on the display. No display: `place` unchanged.
WindowPlace PlaceOnDisplays(const WindowPlace& place, const std::vector<DesktopRect>& displays, int minSide);

}  // namespace engine
