// Polling for a condition with a generous bound, for tests that wait on another process (a file
// it writes, a line it logs, its exit): no test asserts how long that took.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls `condition` every 50 ms for up to `seconds`; its last answer.
template <class F>
bool WaitFor(F&& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace testsupport
