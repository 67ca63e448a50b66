// The base of the test fixtures: a headless engine (the assembled runtime: offline audio, an
// in-memory store unless a data folder is given, the recording URL opener, a fixed random seed)
// stepped at a fixed 1/60 s, a scoped log capture and a scratch folder made on first use. The
// app, sound, pop-up, UI and video fixtures extend it. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace testsupport {

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr float kStep = 1.0f / 60.0f;

  // The runtime is built by StartEngine.
  EngineFixture() = default;
  // The runtime is built at once with `options`.
  explicit EngineFixture(engine::RuntimeOptions options) { StartEngine(std::move(options)); }
  ~EngineFixture() override { rt.reset(); }

  // (Re)builds the runtime; a seed of 1 unless the options give one.
  engine::Runtime& StartEngine(engine::RuntimeOptions options = {}) {
    rt.reset();
    if (!options.seed) options.seed = 1;
    rt = std::make_unique<engine::Runtime>(std::move(options));
    return *rt;
  }

  // `first` searched before the built-in resources.
  static std::vector<std::string> RootsWith(const std::string& first) {
    std::vector<std::string> roots{first};
    for (const auto& root : engine::Runtime::BuiltInResourceRoots()) roots.push_back(root);
    return roots;
  }

  void Frame(float dt = kStep) { rt->RunFrame(dt); }
  void Frames(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) rt->RunFrame(dt);
  }
  void Seconds(double seconds, float dt = kStep) { rt->RunFor(seconds, dt); }

  const TempDir& Scratch() {
    if (!scratch_) scratch_.emplace();
    return *scratch_;
  }

  LogCapture log;  // first made, last gone: it sees the runtime's teardown too

 private:
  std::optional<TempDir> scratch_;  // outlives the runtime, whose files may live in it

 protected:
  std::unique_ptr<engine::Runtime> rt;
};

}  // namespace testsupport
