// The waits of a routine record what they wait for in the promise; the engine resumes it.
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("Routine ended by an unknown exception");
  }
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::Seconds;
  deadline = Time::time() + w.seconds;
  frame = Time::frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
  wait = WaitKind::EndOfFrame;
  frame = Time::frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  frame = Time::frameCount();
  return {};
}

}  // namespace engine
