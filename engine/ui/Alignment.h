// Where content sits inside a box: nine positions shared by texts and layout groups, with their
// fractions of the free space (x: 0 left .. 1 right, y: 0 upper .. 1 lower; y grows down). Values only.
#pragma once

#include "engine/core/Math.h"

namespace engine {

enum class Alignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// The fraction of free space left of / above the content.
inline Vector2 AlignmentFraction(Alignment alignment) {
  const int i = static_cast<int>(alignment);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace engine
