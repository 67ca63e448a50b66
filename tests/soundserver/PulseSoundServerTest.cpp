// The libpulse adapter against a sound server of the test's own: what it reads of the server,
// a module loaded and unloaded, and no server at all. libpulse finds its server through the
// environment, so each test's client side runs in a child of this test binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/soundserver/SoundServer.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"

namespace {

using testsupport::InTestChild;

// The client's half: runs in the child, on the server the parent started.
void ReadTheServerAndLoadAndUnloadAModule() {
  auto connection = engine::ConnectSoundServer("soundserver test");
  const auto defaults = connection->Defaults();
  EXPECT_EQ(defaults.sink, "speakers");
  EXPECT_EQ(defaults.source, "speakers.monitor");
  const auto sinks = connection->Sinks();
  ASSERT_EQ(sinks.size(), 2u);
  EXPECT_EQ(sinks[1].name, "headphones");
  EXPECT_EQ(sinks[1].description, "Headphones");
  const auto index = connection->LoadModule("module-null-sink",
                                            "sink_name=probe sink_properties='device.description=\"A probe\" x.y=z'");
  bool found = false;
  for (const auto& source : connection->Sources()) {
    if (source.name != "probe.monitor") continue;
    found = true;
    EXPECT_TRUE(source.isMonitor);
  }
  EXPECT_TRUE(found);
  for (const auto& sink : connection->Sinks()) {
    if (sink.name == "probe") {
      EXPECT_EQ(sink.properties.at("x.y"), "z");
    }
  }
  bool listed = false;
  for (const auto& module : connection->Modules())
    if (module.index == index) listed = module.argument.find("sink_name=probe") != std::string::npos;
  EXPECT_TRUE(listed);
  connection->UnloadModule(index);
  EXPECT_THROW(connection->LoadModule("module-does-not-exist", ""), engine::SoundServerError);
}

TEST(PulseSoundServerTest, ReadsTheServerAndLoadsAndUnloadsAModule) {
  if (InTestChild()) return ReadTheServerAndLoadAndUnloadAModule();
  if (!testsupport::PrivateSoundServer::Installed())
    GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/install-deps)";
  testsupport::TempDir dir(testsupport::TempName::Short);
  testsupport::PrivateSoundServer server(dir.path() / "server");
  testsupport::RunTestInChild(dir.path() / "client", server.Env());
  // The unload reached the server, not only the client's view of it.
  EXPECT_EQ(server.CountShort("sinks", "probe"), 0);
}

TEST(PulseSoundServerTest, NoServerIsUnavailableAndNoneIsStarted) {
  if (InTestChild()) {
    EXPECT_THROW(engine::ConnectSoundServer("soundserver test"), engine::SoundServerUnavailable);
    return;
  }
  testsupport::TempDir dir(testsupport::TempName::Short);
  const auto socket = dir.path() / "none" / "native";
  testsupport::RunTestInChild(
      dir.path(), {{"PULSE_SERVER", "unix:" + socket.string()}, {"PULSE_RUNTIME_PATH", socket.parent_path().string()}});
  EXPECT_FALSE(std::filesystem::exists(socket));
}

}  // namespace
