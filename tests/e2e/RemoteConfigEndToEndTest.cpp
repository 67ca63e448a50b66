// End to end: the real binary, headless, fetching its remote configuration over http from a
// server of the test's own on 127.0.0.1. A newer version brings up the pop-up; a server that takes
// the connection and never answers leaves the script's frames running until the fetch times out,
// and the run goes on with the built-in values.
#include <gtest/gtest.h>

#include <fstream>

#include "E2eSupport.h"
#include "services/LocalHttpServer.h"

namespace {

using servicestest::LocalHttpServer;

std::string Args(const std::filesystem::path& dir, const std::string& url, const std::string& script) {
  std::ofstream(dir / "script.txt") << script;
  std::ofstream(dir / "services.json") << R"({"timeoutSeconds": 0.2})";
  return "--headless --seed 1 --ads-config none --data-dir " + (dir / "data").string() + " --services-config " +
         (dir / "services.json").string() + " --remote-config " + url + " --script script.txt";
}

TEST(RemoteConfigEndToEnd, NewerVersionOverHttpShowsTheUpdatePopup) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  LocalHttpServer server(LocalHttpServer::Mode::Reply, 200, R"({"AppVersion": "2.0", "RandomAdsFactor": 20})");
  const auto run =
      e2e::Run(dir, Args(dir, server.Url(), "wait 60\nexpect \"Update required\"\ntap \"OK\"\nwait 0.5\n"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(server.requests(), 1);
}

TEST(RemoteConfigEndToEnd, ServerThatNeverAnswersTimesOutWhileFramesRun) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  LocalHttpServer server(LocalHttpServer::Mode::Silent);
  // 200 s of game time is many times the 0.2 s the fetch may take on the wall clock.
  const auto run = e2e::Run(dir, Args(dir, server.Url(), "wait 200\nexpect-not \"Update required\"\nquit\n"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(server.requests(), 1);
  EXPECT_NE(run.output.find("timed out"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("No settings loaded this session; using default values."), std::string::npos);
}

}  // namespace
