// Seeded Mersenne Twister behind the engine's uniform integer draw.
#include "engine/core/Random.h"

#include <optional>
#include <random>

#include "engine/core/Context.h"

namespace engine {
namespace {

struct RandomState {
  std::optional<std::mt19937> generator;  // seeded from the system on the first draw unless seeded
  std::function<int(int, int)> source;

  std::mt19937& Generator() {
    if (!generator) generator.emplace(std::random_device{}());
    return *generator;
  }
};

// Each context draws from its own generator.
const PerContext<RandomState> gState;
RandomState& State() { return gState.get(); }

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto& s = State();
  if (s.source) return s.source(minInclusive, maxExclusive);
  std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
  return dist(s.Generator());
}

void Random::Seed(std::uint32_t seed) { State().generator.emplace(seed); }

void Random::SetSource(std::function<int(int, int)> source) { State().source = std::move(source); }

}  // namespace engine
