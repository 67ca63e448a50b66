// The log's lines on standard error: a name holding control bytes cannot drive the terminal or
// break the line, while the capture keeps the message as it was given.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace {

TEST(LogTest, ControlBytesInAMessageAreEscapedOnTheLine) {
  const std::string message = "playing \x1b[2Jclear.wav\nforged line";
  engine::Log::StartCapture();
  testing::internal::CaptureStderr();
  engine::Log::Info(message);
  const std::string written = testing::internal::GetCapturedStderr();
  engine::Log::StopCapture();
  EXPECT_EQ(written, "[info] playing \\x1B[2Jclear.wav\\nforged line\n");
  EXPECT_TRUE(engine::Log::Contains(message));
  engine::Log::ClearCaptured();
}

}  // namespace
