// A headless engine with an in-memory store for the preferences helper, and the error and
// information lines it logged. Single-threaded test use.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace testsupport {

class PrefsFixture : public EngineFixture {
 protected:
  PrefsFixture() {
    StartEngine();
    engine::Log::ClearCaptured();
  }

  engine::PreferenceStore& store() { return rt->store(); }

  static std::vector<std::string> Lines(engine::LogLevel level) {
    std::vector<std::string> out;
    for (const auto& line : engine::Log::Captured()) {
      if (line.level == level) out.push_back(line.text);
    }
    return out;
  }
  static std::vector<std::string> Errors() { return Lines(engine::LogLevel::Error); }
  static std::vector<std::string> Infos() { return Lines(engine::LogLevel::Info); }
};

}  // namespace testsupport
