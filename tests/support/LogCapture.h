// A scoped capture of the engine's log for one test: captured lines start empty and capturing
// ends with the object. Single-threaded test use.
#pragma once

#include "engine/core/Log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    engine::Log::StartCapture();
    engine::Log::ClearCaptured();
  }
  ~LogCapture() {
    engine::Log::ClearCaptured();
    engine::Log::StopCapture();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace testsupport
