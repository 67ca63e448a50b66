// Names of the SDK's values and the banner size rule.
#include "ads/sdk/AdTypes.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"

namespace ads::sdk {
namespace {

// Pixels per density-independent unit on the current screen.
float PixelsPerUnit() { return engine::Screen::dpi() / 160.0f; }

}  // namespace

std::string_view FormatKey(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "appOpen";
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above.
  return "?";
}

std::string_view TagName(ChildDirectedTag tag) {
  switch (tag) {
    case ChildDirectedTag::Unspecified: return "unspecified";
    case ChildDirectedTag::False: return "false";
    case ChildDirectedTag::True: return "true";
  }
  return "?";
}

std::string_view AppStateName(AppState state) { return state == AppState::Background ? "Background" : "Foreground"; }

AdSize AdSize::CurrentOrientationAnchoredAdaptive(int width) {
  AdSize size;
  // Keeps FullWidth as it is; PixelWidth reads the screen's width at each call.
  size.width = width;
  const float units =
      width == FullWidth ? static_cast<float>(engine::Screen::width()) / PixelsPerUnit() : static_cast<float>(width);
  // Rounded down so that the height in pixels stays within the limit: at 560 dpi a unit is 3.5
  // pixels, 68 units make 238, but 69 would make 241.5.
  const int fits = static_cast<int>(std::floor(static_cast<float>(MaxAdaptivePixelHeight) / PixelsPerUnit()));
  // The cap comes last and so wins over the minimum of 50. At 640 dpi a 1920-pixel screen is 480
  // units wide: 15 per cent gives 72, cut to 60; at 960 dpi the cap is 40.
  size.height = std::min(std::clamp(static_cast<int>(std::lround(units * 0.15f)), 50, 90), fits);
  return size;
}

int AdSize::PixelWidth() const {
  if (width == FullWidth) return engine::Screen::width();
  return static_cast<int>(std::lround(static_cast<float>(width) * PixelsPerUnit()));
}

int AdSize::PixelHeight() const { return static_cast<int>(std::lround(static_cast<float>(height) * PixelsPerUnit())); }

}  // namespace ads::sdk
