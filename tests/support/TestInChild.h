// Runs the current test again in a fresh process of this test binary, for code under test that
// reads the process environment (SDL, libpulse) and for a process that must die mid-run: the child
// runs only this test, as the made-up user of a scratch folder (ChildProcess.h) with what the
// parent adds to its environment, and InTestChild() is true in it alone. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/ChildProcess.h"

namespace testsupport {

inline constexpr const char* kTestChildVariable = "SOUNDBOARD_TEST_CHILD";

inline std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// True in the child that RunTestInChild started for the running test.
inline bool InTestChild() {
  const char* name = std::getenv(kTestChildVariable);
  return name && name == CurrentTestName();
}

// Starts the running test in a child on `scratch` with `env` added; its output (standard output
// and error together) goes to <scratch>/test-child.log.
inline std::unique_ptr<ChildProcess> StartTestInChild(const std::filesystem::path& scratch,
                                                      std::map<std::string, std::optional<std::string>> env = {}) {
  ChildOptions options;
  options.scratch = scratch;
  options.name = "test-child";
  options.output = Output::Together;
  options.args = {"--gtest_filter=" + CurrentTestName(), "--gtest_color=no"};
  options.env = std::move(env);
  options.env[kTestChildVariable] = CurrentTestName();
  return std::make_unique<ChildProcess>(std::filesystem::read_symlink("/proc/self/exe").string(), options);
}

// Runs the running test in a child as StartTestInChild does and waits up to `seconds`. A failure
// of the child (its output in the message) is a failure here; true when it passed.
inline bool RunTestInChild(const std::filesystem::path& scratch,
                           std::map<std::string, std::optional<std::string>> env = {}, double seconds = 120) {
  const auto child = StartTestInChild(scratch, std::move(env));
  if (child->Wait(seconds) == 0) return true;
  ADD_FAILURE() << "the test's child " << child->Describe() << ":\n" << child->out();
  return false;
}

}  // namespace testsupport
