// The analytics component: its set-up routine starts the platform and the consent check, and a
// consent-check failure, in the routine or in the two consent operations, is swallowed: nothing
// thrown, nothing logged at error level. The privacy page opens through the URL opener.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "services/Analytics.h"
#include "services/sdk/AnalyticsService.h"
#include "services/sdk/Services.h"
#include "support/EngineFixture.h"

namespace {

using services::sdk::AnalyticsService;
using services::sdk::ServicesPlatform;
using services::sdk::ServicesSettings;

class AnalyticsTest : public testsupport::EngineFixture {
 protected:
  Analytics& Start(ServicesSettings settings) {
    StartEngine();
    ServicesPlatform::Use(std::move(settings));
    return *engine::SceneObject::Create("Analytics")->AddComponent<Analytics>();
  }
  static int Errors() {
    int n = 0;
    for (const auto& line : engine::Log::Captured()) n += line.level == engine::LogLevel::Error;
    return n;
  }
};

TEST_F(AnalyticsTest, SetUpStartsThePlatformAndAConsentOperationsWork) {
  ServicesSettings settings;
  settings.analyticsPrivacyUrl = "https://soundboard.example.org/privacy/analytics";
  auto& analytics = Start(settings);
  Frames(3);
  EXPECT_TRUE(ServicesPlatform::IsInitialized());
  EXPECT_EQ(AnalyticsService::RecordedEvents(), std::vector<std::string>{"sessionStart"});
  analytics.OptOut();
  EXPECT_TRUE(AnalyticsService::OptedOut());
  analytics.OptIn("analytics");
  EXPECT_FALSE(AnalyticsService::OptedOut());
  Analytics::ShowPrivacyPageURL();
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{"https://soundboard.example.org/privacy/analytics"});
}

TEST_F(AnalyticsTest, ConsentCheckFailuresAreSwallowed) {
  ServicesSettings settings;
  settings.consentCheckFails = true;
  auto& analytics = Start(settings);
  Frames(3);
  EXPECT_TRUE(ServicesPlatform::IsInitialized());
  EXPECT_NO_THROW(analytics.OptOut());
  EXPECT_NO_THROW(analytics.OptIn("analytics"));
  EXPECT_FALSE(AnalyticsService::OptedOut());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnalyticsTest, AFailedStartEndsTheSetUpAndTheAppGoesOn) {
  ServicesSettings settings;
  settings.initialisationFails = true;
  Start(settings);
  Frames(3);
  EXPECT_FALSE(ServicesPlatform::IsInitialized());
  EXPECT_TRUE(AnalyticsService::RecordedEvents().empty());
  Frames(3);  // later frames run as ever
}

}  // namespace
