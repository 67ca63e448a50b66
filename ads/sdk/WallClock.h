// The wall clock of the current engine context: the UTC time that ad freshness is judged by. It
// follows the system clock plus whatever tests and scripts moved it forward; a test can also fix
// it so that it moves only when told. Nothing reads the system time directly. Main thread only.
#pragma once

#include <chrono>

namespace ads::sdk {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Seconds = std::chrono::duration<double>;

  // The current UTC time of this context's clock.
  static TimePoint UtcNow();
  // Moves this context's clock forward by `seconds` (0 or more).
  static void Advance(Seconds seconds);
  // From now on the clock stands at `at` and moves only through Advance.
  static void Fix(TimePoint at);
};

}  // namespace ads::sdk
