// Game time of the current frame, read from the current context's engine (zero without one).
// Main thread only.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  // This frame's duration in seconds.
  static float deltaTime();
  // Seconds of game time since the engine started, at the start of this frame.
  static double time();
  static std::int64_t frameCount();
};

}  // namespace engine
