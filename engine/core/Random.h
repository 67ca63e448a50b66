// The uniform integer draw of the engine. Seedable, so that a run can be repeated exactly, and
// replaceable by a scripted sequence in tests. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Random {
 public:
  // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  static void Seed(std::uint32_t seed);
  // Replaces the generator: `source(min, max)` must answer a value in [min, max).
  // An empty function restores the seeded generator.
  static void SetSource(std::function<int(int, int)> source);
};

}  // namespace engine
