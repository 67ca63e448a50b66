// Settings of the long reliability runs: the short fixed-seed versions run with the suite, and
// `make soak` sets the environment for the long ones (SOUNDBOARD_CRASH_TRIALS,
// SOUNDBOARD_SOAK_MINUTES, SOUNDBOARD_SOAK_SEED). Test thread only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace reliability {

// The value of an environment variable as a positive number, or `fallback`.
inline long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end && *end == '\0' && value > 0) ? value : fallback;
}

// The seed of the random draws of a run; printed by the tests so that a failure can be repeated.
inline std::uint32_t SoakSeed() { return static_cast<std::uint32_t>(EnvNumber("SOUNDBOARD_SOAK_SEED", 20261223)); }

}  // namespace reliability
