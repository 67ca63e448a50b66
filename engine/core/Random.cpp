// Seeded Mersenne Twister behind the engine's uniform integer draw.
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {

struct RandomState {
  std::mt19937 generator{std::random_device{}()};
  std::function<int(int, int)> source;
};

RandomState& State() {
  static RandomState state;
  return state;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto& s = State();
  if (s.source) return s.source(minInclusive, maxExclusive);
  std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
  return dist(s.generator);
}

void Random::Seed(std::uint32_t seed) { State().generator.seed(seed); }

void Random::SetSource(std::function<int(int, int)> source) { State().source = std::move(source); }

}  // namespace engine
