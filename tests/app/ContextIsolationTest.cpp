// Two runtimes one after the other in one process: everything the first one's app made or
// changed (objects, the sound, pop-up, platform and ad managers, the ad SDK's network and its
// listeners, the favourites and the controller's values, the random draw, the screen, the
// addresses opened, the services layer with its settings, sign-in, opt-out and fetch listeners,
// the version format) lives on its context and is gone for the second.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "ads/sdk/AdSdk.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "app/ButtonToggle.h"
#include "app/GameController.h"
#include "app/PanelIcons.h"
#include "app/PlatformHelper.h"
#include "app/RemoteConfig.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "popup/Bramble.h"
#include "services/PanelPrivacy.h"
#include "services/sdk/AnalyticsService.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

namespace {

using Vintrel::Bramble::Bramble;
using Vintrel::Tonwick::Tonwick;

class ContextIsolationTest : public AppFixture {};

TEST_F(ContextIsolationTest, ASecondRuntimeSeesNothingOfTheFirst) {
  engine::RuntimeOptions first;
  first.profile = engine::DeviceProfile::Tablet();
  StartEngine(first);
  ads::sdk::AdSdk::UseNetwork(std::make_shared<ads::sdk::SimulatedAdNetwork>(ads::sdk::NetworkSettings{},
                                                                             ads::sdk::SimulatedAdNetwork::Options{}));
  services::sdk::ServicesSettings services;
  services.remoteConfigUrl = "file:///nonexistent/remote-config.json";
  services.analyticsPrivacyUrl = "https://example.org/analytics";
  services::sdk::ServicesPlatform::Use(services);
  rt->store().SetInt("ConsentSet", 1);
  rt->LoadScene("soundboard");
  Seconds(0.3);
  ASSERT_TRUE(services::sdk::ServicesPlatform::IsInitialized());
  ASSERT_TRUE(services::sdk::AuthenticationService::IsSignedIn());
  ASSERT_TRUE(services::sdk::RemoteConfigService::FetchCompleted().HasSubscribers());
  services::sdk::AnalyticsService::OptOut();
  RemoteConfig::numberFormat = std::locale::classic();
  ButtonToggle::onToggle->Subscribe([](bool) {});
  PanelPrivacy::OnPanelPrivacyClosed->Subscribe([] {});
  ASSERT_NE(AdManager::Instance(), nullptr);
  ASSERT_TRUE(AdManager::adsEnabled.get());
  AdManager::DisableTargetedAds();
  AdManager::OnAdsInitialised->Subscribe([] {});
  ASSERT_NE(Tonwick::Instance(), nullptr);
  ASSERT_NE(Bramble::Instance(), nullptr);
  ASSERT_NE(PlatformHelper::Instance(), nullptr);
  Find("MainUI")->GetComponent<PanelIcons>()->ToggleFavsIcon("boing");
  ASSERT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"boing"});
  GameController::SFXVol = -12.0f;
  GameController::audioBoost = true;
  GameController::adsRandomFactor = 3;
  engine::Random::SetSource([](int lo, int) { return lo; });
  ASSERT_TRUE(engine::Application::OpenURL("https://example.org/first"));
  Frames(2);

  rt.reset();
  StartEngine();  // no scene: whatever is found below would be the first run's
  EXPECT_EQ(Find("MainUI"), nullptr);
  EXPECT_EQ(Tonwick::Instance(), nullptr);
  EXPECT_EQ(Bramble::Instance(), nullptr);
  EXPECT_EQ(PlatformHelper::Instance(), nullptr);
  EXPECT_EQ(AdManager::Instance(), nullptr);
  EXPECT_FALSE(AdManager::adsEnabled.get());
  EXPECT_TRUE(AdManager::targetAdsOn.get());
  EXPECT_FALSE(AdManager::OnAdsInitialised->HasSubscribers());
  EXPECT_EQ(ads::sdk::AdSdk::Network(), nullptr);
  EXPECT_FALSE(ads::sdk::AdSdk::IsInitialized());
  EXPECT_FALSE(ads::sdk::AppStateNotifier::HasSubscribers());
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_FALSE(rt->store().HasKey("FavsCount"));
  EXPECT_EQ(GameController::SFXVol, 0.0f);
  EXPECT_FALSE(GameController::audioBoost);
  EXPECT_EQ(GameController::adsRandomFactor, 20);
  EXPECT_FALSE(services::sdk::ServicesPlatform::IsInitialized());
  EXPECT_FALSE(services::sdk::AuthenticationService::IsSignedIn());
  EXPECT_FALSE(services::sdk::RemoteConfigService::FetchCompleted().HasSubscribers());
  EXPECT_FALSE(services::sdk::AnalyticsService::OptedOut());
  EXPECT_TRUE(services::sdk::ServicesPlatform::Settings().remoteConfigUrl.empty());
  EXPECT_TRUE(services::sdk::AnalyticsService::PrivacyUrl().empty());
  EXPECT_FALSE(RemoteConfig::numberFormat->has_value());
  EXPECT_FALSE(ButtonToggle::onToggle->HasSubscribers());
  EXPECT_FALSE(PanelPrivacy::OnPanelPrivacyClosed->HasSubscribers());
  EXPECT_EQ(engine::Screen::width(), engine::DeviceProfile::Phone().width);
  EXPECT_TRUE(rt->urls().opened.empty());
  // The draw is the seeded generator again, not the first run's scripted source.
  std::vector<int> draws;
  for (int i = 0; i < 20; ++i) draws.push_back(engine::Random::Range(0, 1000));
  EXPECT_NE(draws, std::vector<int>(20, 0));
  EXPECT_EQ(engine::Time::time(), 0.0);
}

TEST(ContextIsolation, StaticValuesNeedALiveContext) { EXPECT_THROW(GameController::SFXVol = 1.0f, std::logic_error); }

}  // namespace
