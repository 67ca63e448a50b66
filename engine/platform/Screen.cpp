// Device profiles and the current emulated screen.
#include "engine/platform/Screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Context.h"

namespace engine {
namespace {
// The largest side a profile takes.
constexpr int kMaxSide = 16384;

// Until a setter runs, the state is a phone with no window and no filling, so width() gives 1080.
struct ScreenState {
  DeviceProfile profile = DeviceProfile::Phone();
  float windowWidth = 0;
  float windowHeight = 0;
  bool fills = false;
};
// The current context's screen.
const PerContext<ScreenState> gScreen;

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first character it can't use, so the end pointer is compared too:
  // "160dpi" fails instead of reading as 160.
  return ec == std::errc() && ptr == text.data() + text.size();
}
}  // namespace

std::optional<DeviceProfile> DeviceProfile::Parse(std::string_view text) {
  if (text == "phone") return Phone();
  if (text == "tablet") return Tablet();
  const auto x = text.find('x');
  const auto at = text.find('@');
  // With the "@" known to follow the "x", the length at - x - 1 below can't wrap; "1000x1600@160"
  // has them at 4 and 9, so the height is the 4 characters from 5.
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
  DeviceProfile p;
  if (!ParseNumber(text.substr(0, x), p.width) || !ParseNumber(text.substr(x + 1, at - x - 1), p.height) ||
      !ParseNumber(text.substr(at + 1), p.dpi))
    return std::nullopt;
  // The negated comparison also turns away a NaN density, which from_chars can produce.
  if (p.width <= 0 || p.height <= 0 || p.width > kMaxSide || p.height > kMaxSide || !(p.dpi > 0)) return std::nullopt;
  return p;
}

std::string DeviceProfile::ToString() const {
  return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(static_cast<int>(dpi));
}

int FilledWidth(int screenWidth, int screenHeight, float windowWidth, float windowHeight) {
  if (screenWidth <= 0 || screenHeight <= 0 || !(windowWidth > 0) || !(windowHeight > 0)) return screenWidth;
  // A 1080x1920 screen in a 1600x900 window gives 1600 * 1920 / 900, rounded to 3413.
  const double wide = std::round(double(windowWidth) * screenHeight / windowHeight);
  // The upper bound is raised to screenWidth when that is larger, since std::clamp needs its
  // bounds in order. Clamping before the cast keeps the value within int.
  return static_cast<int>(std::clamp(wide, double(screenWidth), double(std::max(screenWidth, kMaxSide))));
}

int Screen::width() {
  const auto& s = gScreen.get();
  // The filled width is worked out on each call, so a new profile or window size counts from the
  // next call on.
  if (!s.fills) return s.profile.width;
  return FilledWidth(s.profile.width, s.profile.height, s.windowWidth, s.windowHeight);
}
int Screen::height() { return gScreen->profile.height; }
float Screen::dpi() { return gScreen->profile.dpi; }
const DeviceProfile& Screen::profile() { return gScreen->profile; }
void Screen::SetProfile(const DeviceProfile& profile) { gScreen->profile = profile; }
void Screen::SetWindow(float width, float height) {
  auto& s = gScreen.get();
  s.windowWidth = width;
  s.windowHeight = height;
}
void Screen::SetFillsWindow(bool fills) { gScreen->fills = fills; }
bool Screen::fillsWindow() { return gScreen->fills; }

}  // namespace engine
