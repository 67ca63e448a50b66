// Display metrics from the emulated device profile.
#include "engine/platform/AndroidBridge.h"

#include "engine/platform/Screen.h"

namespace engine::android {

void Display::getMetrics(DisplayMetrics& metrics) const {
  const auto& p = Screen::profile();
  metrics.xdpi = p.dpi;
  metrics.ydpi = p.dpi;
  metrics.densityDpi = static_cast<int>(p.dpi);
  metrics.density = p.dpi / 160.0f;
  metrics.widthPixels = p.width;
  metrics.heightPixels = p.height;
}

}  // namespace engine::android
