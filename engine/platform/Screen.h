// The emulated device screen: width and height in pixels (one pixel = one layout unit) and the
// density, set from a device profile and kept on the current context ("phone", "tablet" or "WxH@DPI").
// The layout is the device's screen, but on a board that fills its window: there it keeps the
// device's height and takes the window's aspect, as wide as the window at the same scale (never
// narrower than the device). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DeviceProfile {
  int width = 1080;
  int height = 1920;
  float dpi = 420.0f;

  static DeviceProfile Phone() { return {1080, 1920, 420.0f}; }
  static DeviceProfile Tablet() { return {1536, 2048, 264.0f}; }
  // "phone", "tablet" or "WxH@DPI" (e.g. "1000x1600@160"); none for anything else.
  static std::optional<DeviceProfile> Parse(std::string_view text);
  std::string ToString() const;
};

// The layout's width for a `screenWidth` x `screenHeight` screen that fills a `windowWidth` x
// `windowHeight` window: the window's width at the scale that fits the screen's height, at least
// the screen's width and at most the largest screen a profile takes. A degenerate window gives the
// screen's width.
int FilledWidth(int screenWidth, int screenHeight, float windowWidth, float windowHeight);

class Screen {
 public:
  // The layout's size in units: the device's, or the filled width (see above).
  static int width();
  static int height();
  static float dpi();
  // The emulated device, whatever the layout's width.
  static const DeviceProfile& profile();
  static void SetProfile(const DeviceProfile& profile);
  // The size of the window the screen is shown in, in window points (0 x 0: none, as headless).
  static void SetWindow(float width, float height);
  // Whether the board shown fills the window's width (a folder board does); off by default.
  static void SetFillsWindow(bool fills);
  static bool fillsWindow();
};

}  // namespace engine
