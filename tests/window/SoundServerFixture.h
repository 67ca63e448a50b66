// The base of the window tests that play through a sound server of their own: a private sound
// server of the test's kind (each suite runs on both kinds, see SOUND_SERVER_SUITE) and a private
// Xvfb display, both in a short scratch folder (the server's socket path must stay short). Skipped
// where the server's programs are missing. A test's apps must end before TearDown takes the
// display and the server away. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/PrivateDisplay.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"

namespace windowtest {

class SoundServerFixture : public ::testing::TestWithParam<testsupport::SoundServerKind> {
 protected:
  void SetUp() override {
    if (!testsupport::PrivateSoundServer::Installed(GetParam()))
      GTEST_SKIP() << "the programs of a " << testsupport::Name(GetParam())
                   << " server are needed (scripts/install-deps)";
    StartServer();
    xvfb_ = std::make_unique<testsupport::PrivateDisplay>(dir_);
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start:\n" << xvfb_->log();
  }
  void TearDown() override {
    xvfb_.reset();
    server_.reset();
  }
  // Whether SetUp left the test to run.
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }
  // (Re)starts the server, its script ending with `more`; the old one ends first.
  void StartServer(const std::string& more = "") {
    server_.reset();
    server_ = std::make_unique<testsupport::PrivateSoundServer>(dir_ / "server", more, GetParam());
  }

  testsupport::TempDir scratch_{testsupport::TempName::Short};
  std::filesystem::path dir_ = scratch_.path();
  std::unique_ptr<testsupport::PrivateSoundServer> server_;
  std::unique_ptr<testsupport::PrivateDisplay> xvfb_;
};

inline std::string ServerName(const ::testing::TestParamInfo<testsupport::SoundServerKind>& info) {
  return testsupport::Name(info.param);
}

}  // namespace windowtest

// Runs every test of `suite` on a PulseAudio and on a PipeWire server.
#define SOUND_SERVER_SUITE(suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(                                                                                \
      Servers, suite,                                                                                      \
      ::testing::Values(testsupport::SoundServerKind::PulseAudio, testsupport::SoundServerKind::PipeWire), \
      windowtest::ServerName)
