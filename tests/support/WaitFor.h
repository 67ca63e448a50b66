// Waiting for a condition with a generous bound, for tests that wait on another thread or process
// (a file it writes, a line it logs, its exit): no test asserts how long that took. Header-only and
// free of the test framework (the benchmarks use it too).
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

// Asks `condition` at once, then again after pauses that grow from 1 ms to 25 ms, for up to
// `seconds`; its last answer.
template <class F>
bool WaitFor(F&& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto pause = std::chrono::milliseconds(1);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(25));
  }
  return condition();
}

}  // namespace testsupport
