// The libpulse adapter against a sound server of the test's own: what it reads of the server,
// a module loaded and unloaded, and no server at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <filesystem>

#include "engine/soundserver/SoundServer.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"

namespace {

// Points this process's libpulse at `env` for the scope.
class ClientEnvironment {
 public:
  // Each entry is NAME=value, cut at the first '=', so a value may itself contain '='.
  // "PULSE_SERVER=unix:/a" sets PULSE_SERVER to "unix:/a".
  explicit ClientEnvironment(const std::vector<std::string>& env) {
    for (const auto& entry : env) {
      const auto name = entry.substr(0, entry.find('='));
      const char* old = std::getenv(name.c_str());
      // The old value is copied into a string before setenv, which may invalidate the pointer
      // getenv returned. An empty optional records that the variable was unset, which differs from
      // set but empty.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name.c_str(), entry.substr(entry.find('=') + 1).c_str(), 1);
    }
  }
  ~ClientEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PulseSoundServerTest, ReadsTheServerAndLoadsAndUnloadsAModule) {
  if (!testsupport::PrivateSoundServer::Installed()) GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/install-deps)";
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir = "/tmp/sb-pss-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  {
    // This block ends before the folder is removed: the connection goes first, then the
    // environment is restored, then the server is destroyed.
    testsupport::PrivateSoundServer server(dir);
    ClientEnvironment client(server.Env());
    auto connection = engine::ConnectSoundServer("soundserver test");
    const auto defaults = connection->Defaults();
    EXPECT_EQ(defaults.sink, "speakers");
    EXPECT_EQ(defaults.source, "speakers.monitor");
    const auto sinks = connection->Sinks();
    // Fatal on a mismatch, because the next lines index the second sink.
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_EQ(sinks[1].name, "headphones");
    EXPECT_EQ(sinks[1].description, "Headphones");
    // The quoted description contains a space, so finding x.y afterwards shows that the property
    // list was parsed past it.
    const auto index =
        connection->LoadModule("module-null-sink", "sink_name=probe sink_properties='device.description=\"A probe\" x.y=z'");
    bool found = false;
    // A null sink brings its own monitor source, named after the sink with ".monitor" added.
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
    // From here the sink must be gone as seen by the server's own listing, not just by this
    // connection.
    connection->UnloadModule(index);
    EXPECT_EQ(server.CountShort("sinks", "probe"), 0);
    EXPECT_THROW(connection->LoadModule("module-does-not-exist", ""), engine::SoundServerError);
  }
  std::filesystem::remove_all(dir);
}

TEST(PulseSoundServerTest, NoServerIsUnavailableAndNoneIsStarted) {
  testsupport::TempDir dir("sb-none");
  // The socket path lies in a fresh folder where nothing listens. If a server were started on
  // demand, its socket would appear there, which the last check rules out.
  ClientEnvironment client({"PULSE_SERVER=unix:" + dir.File("native"), "PULSE_RUNTIME_PATH=" + dir.path().string()});
  EXPECT_THROW(engine::ConnectSoundServer("soundserver test"), engine::SoundServerUnavailable);
  EXPECT_FALSE(std::filesystem::exists(dir.File("native")));
}

}  // namespace
