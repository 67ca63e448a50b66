// Where content sits inside a box: nine positions shared by texts and layout groups, with their
// fractions of the free space (x: 0 left .. 1 right, y: 0 upper .. 1 lower; y grows down). Values only.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "engine/core/Math.h"

namespace engine {

enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// The names scene files use.
constexpr auto EnumNames(Alignment) {
  return std::to_array<std::pair<std::string_view, Alignment>>({
      {"UpperLeft", Alignment::UpperLeft},
      {"UpperCenter", Alignment::UpperCenter},
      {"UpperRight", Alignment::UpperRight},
      {"MiddleLeft", Alignment::MiddleLeft},
      {"MiddleCenter", Alignment::MiddleCenter},
      {"MiddleRight", Alignment::MiddleRight},
      {"LowerLeft", Alignment::LowerLeft},
      {"LowerCenter", Alignment::LowerCenter},
      {"LowerRight", Alignment::LowerRight},
  });
}

// The fraction of free space left of / above the content.
inline Vector2 AlignmentFraction(Alignment alignment) {
  const int i = static_cast<int>(alignment);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace engine
