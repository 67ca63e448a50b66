// RemoteConfig on the default board: the version table (numbers, not dotted versions, in the
// point format; what a comma format does), "RandomAdsFactor" applied or not, the log lines of a
// cached and a default result, a failed start, and "OK" of the pop-up quitting. The results come
// from the real services layer over a file:// address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <thread>

#include "app/PlatformHelper.h"
#include "app/RemoteConfig.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "popup/Bramble.h"
#include "popup/BrambleWindow.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"
#include "support/AppFixture.h"

namespace {

using services::sdk::ServicesPlatform;
using services::sdk::ServicesSettings;
using Vintrel::Bramble::Core::BrambleWindow;

// A number format with the comma as its decimal separator and the point between thousands.
struct CommaFormat : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class RemoteConfigTest : public AppFixture {
 protected:
  // The board with the services pointed at `body` (none: no address) and the app at `appVersion`;
  // frames run until the fetch has answered.
  void Boot(std::optional<std::string> body, const std::string& appVersion = "1.5",
            std::locale format = std::locale::classic(), bool initialisationFails = false) {
    ServicesSettings settings;
    settings.cacheDir = Scratch().File("cache");
    settings.initialisationFails = initialisationFails;
    if (body) {
      const auto file = Scratch().File("remote.json");
      std::ofstream(file) << *body;
      settings.remoteConfigUrl = services::sdk::ToConfigUrl(file);
    }
    StartEngine();
    WithoutAds();
    GameController::adsRandomFactor = 20;
    RemoteConfig::numberFormat = format;
    ServicesPlatform::Use(settings);
    rt->LoadScene("soundboard");
    PlatformHelper::Instance()->googleVersion = appVersion;
    bool answered = false;
    services::sdk::RemoteConfigService::FetchCompleted().Subscribe([&](const auto&) { answered = true; });
    for (int i = 0; i < (initialisationFails ? 60 : 20000) && !answered; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker's turn
    }
    Frames(30);  // the fetch's answer, then the pop-up's fade-in
  }

  static std::vector<BrambleWindow*> Windows() {
    std::vector<BrambleWindow*> out;
    for (const auto& child : Find("Bramble")->children())
      if (auto* w = child->GetComponent<BrambleWindow>()) out.push_back(w);
    return out;
  }
  static bool Logged(const std::string& text) {
    for (const auto& line : engine::Log::Captured())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
};

struct VersionCase {
  const char* app;
  const char* body;
  bool popup;
  int factor;
};
const VersionCase kVersionCases[] = {
    {"1.5", R"({"AppVersion": "1.6", "RandomAdsFactor": 7})", true, 7},
    {"1.5", R"({"AppVersion": "1.5", "RandomAdsFactor": 7})", false, 7},
    {"1.5", R"({"AppVersion": "1.4", "RandomAdsFactor": 7})", false, 7},
    {"1.10", R"({"AppVersion": "1.9", "RandomAdsFactor": 7})", true, 7},  // 1.9 > 1.1
    {"1.5", R"({"AppVersion": "1.6"})", true, 0},                         // no "RandomAdsFactor": 0
    {"1.5", R"({"RandomAdsFactor": 7})", false, 20},                      // no "AppVersion": nothing applied
    {"1.5", R"({"AppVersion": "", "RandomAdsFactor": 7})", false, 20},
    {"1.5", R"({"AppVersion": "1.5.1", "RandomAdsFactor": 7})", false, 20},
    {"", R"({"AppVersion": "1.6", "RandomAdsFactor": 7})", false, 20},  // no version for this platform
    {"1.5", R"({"AppVersion": 2, "RandomAdsFactor": 7})", false, 20},   // a number is no version text
};

TEST_F(RemoteConfigTest, VersionTableDecidesThePopupAndTheAdsFactor) {
  for (const auto& c : kVersionCases) {
    SCOPED_TRACE(std::string(c.app) + " against " + c.body);
    Boot(c.body, c.app);
    const auto windows = Windows();
    ASSERT_EQ(windows.size(), c.popup ? 1u : 0u);
    if (c.popup) {
      EXPECT_EQ(windows[0]->textTitle->text, "Update required");
      EXPECT_EQ(windows[0]->textMessage->text, "Update to latest version from the App Store");
    }
    EXPECT_EQ(*GameController::adsRandomFactor, c.factor);
  }
}

// Where the comma separates decimals, "1.5" is no number: the handling of the result ends at the
// version check, so neither the pop-up nor "RandomAdsFactor" follows.
TEST_F(RemoteConfigTest, CommaFormatReadsNoDottedVersion) {
  const std::locale comma(std::locale::classic(), new CommaFormat);
  EXPECT_FALSE(RemoteConfig::ParseVersionNumber("1.5", comma));
  EXPECT_EQ(RemoteConfig::ParseVersionNumber("1,5", comma), 1.5f);
  EXPECT_EQ(RemoteConfig::ParseVersionNumber("1.5", std::locale::classic()), 1.5f);
  EXPECT_FALSE(RemoteConfig::ParseVersionNumber("1,5", std::locale::classic()));
  Boot(R"({"AppVersion": "1.6", "RandomAdsFactor": 7})", "1.5", comma);
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(*GameController::adsRandomFactor, 20);
  EXPECT_TRUE(Logged("is not a number"));
}

TEST_F(RemoteConfigTest, CachedAndDefaultResultsOnlyLog) {
  Boot(std::nullopt);
  EXPECT_TRUE(Logged("No settings loaded this session; using default values."));
  EXPECT_EQ(*GameController::adsRandomFactor, 20);

  // A good body cached by an earlier run, then a body that is no JSON.
  Boot(R"({"AppVersion": "1.0", "RandomAdsFactor": 7})");
  ASSERT_EQ(*GameController::adsRandomFactor, 7);
  engine::Log::ClearCaptured();
  Boot("not json");
  EXPECT_TRUE(Logged("No settings loaded this session; using cached values from a previous session."));
  EXPECT_EQ(*GameController::adsRandomFactor, 20);
  EXPECT_TRUE(Windows().empty());
}

TEST_F(RemoteConfigTest, FailedStartAsksForNoFetch) {
  Boot(R"({"AppVersion": "1.6", "RandomAdsFactor": 7})", "1.5", std::locale::classic(), true);
  EXPECT_EQ(*GameController::adsRandomFactor, 20);
  EXPECT_TRUE(Windows().empty());
  EXPECT_FALSE(Logged("No settings loaded"));
  EXPECT_EQ(services::sdk::RemoteConfigService::FetchCompleted().SubscriberCount(), 1u);  // the test's own
}

TEST_F(RemoteConfigTest, OkOfTheUpdatePopupQuits) {
  Boot(R"({"AppVersion": "2.0", "RandomAdsFactor": 7})");
  const auto windows = Windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_FALSE(rt->engine().quitRequested());
  const auto centre = CentreOf(windows[0]->button1);
  rt->input().PressPrimary(centre);
  Frame();
  rt->input().ReleasePrimary();
  Frame();
  EXPECT_TRUE(rt->engine().quitRequested());
}

}  // namespace
