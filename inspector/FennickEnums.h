// The two enumerations of the inspector decorations: the sizes of a title and
// the colour names that the attributes take (converted by
// Fennick::Colors::ConvertToEngineColor).
#pragma once

#include <cstdint>

namespace Vintrel::Fennick::FennickEnums {

enum class TitleSize : std::int32_t { large = 0, medium = 1, small = 2 };

enum class Color : std::int32_t {
  black = 0,
  blue = 1,
  cyan = 2,
  green = 3,
  grey = 4,
  magenta = 5,
  red = 6,
  yellow = 7,
  white = 8,
};

}  // namespace Vintrel::Fennick::FennickEnums
