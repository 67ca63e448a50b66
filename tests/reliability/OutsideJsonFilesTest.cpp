// Every JSON file the app reads from outside, in one table: each kind of file, nested far deeper
// than any real one or holding a value of the wrong type, is read by its own reader, which names
// the file (and the key) and goes on with its defaults instead of crashing or throwing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ads/sdk/NetworkSettings.h"
#include "engine/audio/Loudness.h"
#include "engine/core/Log.h"
#include "main/Settings.h"
#include "services/sdk/AnalyticsService.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"
#include "support/EngineFixture.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace services::sdk;

// Far past the bound, and past what a recursive copy of the tree survives in a sanitized build.
std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
std::string DeepObject() { return R"({"audio_device": "Out", "deep": )" + Nested(100000) + "}"; }

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string AllLogged() {
  std::string text;
  for (const auto& line : engine::Log::Captured()) text += line.text + "\n";
  return text;
}

class OutsideJsonFilesTest : public testsupport::EngineFixture {
 public:
  // The services started on `dir` as a run does: the platform's start, a sign-in, a fetch.
  void StartServices(const fs::path& dir, const std::string& remoteConfigUrl = "") {
    ServicesSettings settings;
    settings.dataDir = (dir / "data").string();
    settings.cacheDir = (dir / "cache").string();
    settings.remoteConfigUrl = remoteConfigUrl;
    fs::create_directories(settings.dataDir);
    StartEngine();
    ServicesPlatform::Use(settings);
    auto init = ServicesPlatform::InitializeAsync();
    Frame();
    ASSERT_TRUE(init.IsDone() && !init.IsFaulted());
    auto signIn = AuthenticationService::SignInAnonymouslyAsync();
    Frame();
    EXPECT_TRUE(signIn.IsDone() && !signIn.IsFaulted());
    EXPECT_FALSE(AuthenticationService::PlayerId().empty());
    bool answered = false;
    const auto handle =
        RemoteConfigService::FetchCompleted().Subscribe([&](const ConfigResponse&) { answered = true; });
    RemoteConfigService::FetchConfigs();
    testsupport::WaitFor(
        [&] {
          Frame();
          return answered;
        },
        30);
    RemoteConfigService::FetchCompleted().Unsubscribe(handle);
    EXPECT_TRUE(answered) << "the fetch never answered";
  }
};

struct OutsideFile {
  const char* what;
  // Writes the file under the folder and reads it as the app does; answers the file's path.
  std::function<fs::path(OutsideJsonFilesTest&, const fs::path&)> readBack;
  const char* key;  // also named in the message, or empty
};

TEST_F(OutsideJsonFilesTest, TooDeepOrWrongTypedFilesAreNamedAndReadAsDefaults) {
  const auto services = [](const std::string& text) {
    return [text](OutsideJsonFilesTest& test, const fs::path& dir) {
      Write(dir / "data" / "services.json", text);
      test.StartServices(dir);
      // Consent and opt-out still work and write a file that reads back.
      AnalyticsService::ProvideOptInConsent("analytics", true);
      EXPECT_FALSE(AnalyticsService::OptedOut());
      return dir / "data" / "services.json";
    };
  };
  const OutsideFile files[] = {
      {"settings too deep",
       [](OutsideJsonFilesTest&, const fs::path& dir) {
         Write(dir / "settings.json", DeepObject());
         const auto settings = soundboard::LoadSettings(dir / "settings.json");
         EXPECT_FALSE(settings.audioDevice);
         EXPECT_TRUE(settings.unreadable);
         return dir / "settings.json";
       },
       ""},
      {"services state too deep", services(DeepObject()), ""},
      {"services opt-out not a flag", services(R"({"analyticsOptOut": "yes"})"), "analyticsOptOut"},
      {"services id not a text", services(R"({"installationId": 5})"), "installationId"},
      {"services consents not an object", services(R"({"consents": 3})"), "consents"},
      {"loudness cache too deep",
       [](OutsideJsonFilesTest&, const fs::path& dir) {
         Write(dir / "loudness.json", R"({"clips": )" + Nested(100000) + "}");
         engine::LoudnessCache cache(dir / "loudness.json");
         EXPECT_FALSE(cache.Find("a.wav", {1, 1}));
         return dir / "loudness.json";
       },
       ""},
      {"remote configuration body too deep",
       [](OutsideJsonFilesTest& test, const fs::path& dir) {
         Write(dir / "remote.json", DeepObject());
         test.StartServices(dir, ToConfigUrl((dir / "remote.json").string()));
         EXPECT_FALSE(RemoteConfigService::appConfig().HasKey("audio_device"));
         return dir / "remote.json";
       },
       ""},
      {"cached remote configuration too deep",
       [](OutsideJsonFilesTest& test, const fs::path& dir) {
         Write(dir / "cache" / "remote-config.json", DeepObject());
         test.StartServices(dir);
         EXPECT_FALSE(fs::exists(dir / "cache" / "remote-config.json")) << "a damaged cache is discarded";
         return dir / "cache" / "remote-config.json";
       },
       ""},
      {"ad network settings too deep",
       [](OutsideJsonFilesTest&, const fs::path& dir) {
         Write(dir / "ads.json", DeepObject());
         try {
           ads::sdk::NetworkSettings::Load((dir / "ads.json").string());
           ADD_FAILURE() << "read";
         } catch (const ads::sdk::NetworkSettingsError& e) {
           engine::Log::Error(e.what());
         }
         return dir / "ads.json";
       },
       ""},
      {"services settings too deep",
       [](OutsideJsonFilesTest&, const fs::path& dir) {
         Write(dir / "services-settings.json", DeepObject());
         try {
           ServicesSettings::Load((dir / "services-settings.json").string());
           ADD_FAILURE() << "read";
         } catch (const ServicesSettingsError& e) {
           engine::Log::Error(e.what());
         }
         return dir / "services-settings.json";
       },
       ""},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    testsupport::TempDir dir("soundboard_outside_json");
    testsupport::LogCapture log;
    const fs::path path = file.readBack(*this, dir.path());
    const std::string logged = AllLogged();
    EXPECT_NE(logged.find(path.string()), std::string::npos) << "the file is named in:\n" << logged;
    if (*file.key) {
      EXPECT_NE(logged.find(std::string("\"") + file.key + "\""), std::string::npos) << logged;
    }
    rt.reset();
  }
}

}  // namespace
