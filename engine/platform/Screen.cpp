// Device profiles and the current emulated screen.
#include "engine/platform/Screen.h"

#include <charconv>

#include "engine/core/Context.h"

namespace engine {
namespace {
// The current context's screen.
const PerContext<DeviceProfile> gProfile{DeviceProfile::Phone()};

// Succeeds only if the whole text is a number: from_chars stops at the first character that
// doesn't fit, so "160dpi" fails the end check although `out` already holds 160.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}
}  // namespace

std::optional<DeviceProfile> DeviceProfile::Parse(std::string_view text) {
  if (text == "phone") return Phone();
  if (text == "tablet") return Tablet();
  const auto x = text.find('x');
  const auto at = text.find('@');
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
  DeviceProfile p;
  // In "1000x1600@160" the x is at 4 and the @ at 9, so the height is the 9 - 4 - 1 = 4 characters
  // from 5.
  if (!ParseNumber(text.substr(0, x), p.width) || !ParseNumber(text.substr(x + 1, at - x - 1), p.height) ||
      !ParseNumber(text.substr(at + 1), p.dpi))
    return std::nullopt;
  // Written as !(dpi > 0) so that a NaN, which from_chars can read, is refused too.
  if (p.width <= 0 || p.height <= 0 || p.width > 16384 || p.height > 16384 || !(p.dpi > 0)) return std::nullopt;
  return p;
}

std::string DeviceProfile::ToString() const {
  // The density loses its fraction: 264.5 is written as 264.
  return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(static_cast<int>(dpi));
}

int Screen::width() { return gProfile->width; }
int Screen::height() { return gProfile->height; }
float Screen::dpi() { return gProfile->dpi; }
const DeviceProfile& Screen::profile() { return gProfile.get(); }
void Screen::SetProfile(const DeviceProfile& profile) { gProfile = profile; }

}  // namespace engine
