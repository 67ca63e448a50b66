// The emulated device screen: width and height in pixels (one pixel = one layout unit) and the
// density, set from a device profile and kept on the current context ("phone", "tablet" or "WxH@DPI"). Main thread
// only.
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

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static const DeviceProfile& profile();
  static void SetProfile(const DeviceProfile& profile);
};

}  // namespace engine
