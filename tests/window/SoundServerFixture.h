// The base of the window tests that play through a sound server of their own: a private sound
// server and a private Xvfb display, both in a short scratch folder (the server's socket path must
// stay short). Skipped where pulseaudio or pactl is missing. A test's apps must end before
// TearDown takes the display and the server away. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/PrivateDisplay.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"

namespace windowtest {

class SoundServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::PrivateSoundServer::Installed())
      GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/install-deps)";
    server_ = std::make_unique<testsupport::PrivateSoundServer>(dir_ / "server");
    xvfb_ = std::make_unique<testsupport::PrivateDisplay>(dir_);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start:\n" << xvfb_->log();
  }
  void TearDown() override {
    xvfb_.reset();
    server_.reset();
  }
  // Whether SetUp left the test to run.
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

  testsupport::TempDir scratch_{testsupport::TempName::Short};
  std::filesystem::path dir_ = scratch_.path();
  std::unique_ptr<testsupport::PrivateSoundServer> server_;
  std::unique_ptr<testsupport::PrivateDisplay> xvfb_;
};

}  // namespace windowtest
