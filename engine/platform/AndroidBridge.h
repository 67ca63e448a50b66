// Our stand-in for the mobile runtime's display services: the current activity gives its window
// manager, whose default display fills a DisplayMetrics. The densities come from the emulated
// device profile (Screen). Main thread only.
#pragma once

namespace engine::android {

struct DisplayMetrics {
  float xdpi = 0;
  float ydpi = 0;
  float density = 0;  // dpi / 160
  int densityDpi = 0;
  int widthPixels = 0;
  int heightPixels = 0;
};

class Display {
 public:
  void getMetrics(DisplayMetrics& metrics) const;
};

class WindowManager {
 public:
  Display getDefaultDisplay() const { return {}; }
};

class Activity {
 public:
  WindowManager getWindowManager() const { return {}; }
};

class AndroidBridge {
 public:
  static Activity currentActivity() { return {}; }
};

}  // namespace engine::android
