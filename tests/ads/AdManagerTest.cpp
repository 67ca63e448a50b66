// The ad manager on the default board: the first run's consent panels, the stored choices, the
// start of the ad SDK, the banner's room, a second manager and the gates before initialisation.
#include <gtest/gtest.h>

#include "ads/AdmobAdRewarded.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobInterstital.h"
#include "ads/AdmobOpenAds.h"
#include "app/GameController.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Image.h"
#include "tests/ads/AdsTestSupport.h"

namespace {

using ads::sdk::AdFormat;
using ads::sdk::ChildDirectedTag;

// Drives the ad manager of the loaded board through the fixture: Load stores the earlier run's
// choices and stops before the first frame, while LoadInitialised runs on until ads are enabled.
// The tests then run frames, tap the panels or call the manager's static functions, and read the
// outcome from the network's request log, the stored integers and the scene objects. A second load
// within a test builds a new engine and network, so scene objects must be looked up again after
// it.
class AdManagerTest : public adstest::AdSceneFixture {};

TEST_F(AdManagerTest, AFirstRunShowsTheConsentPanelAndRequestsNothingUntilItCloses) {
  ASSERT_NO_FATAL_FAILURE(Load({}));
  EXPECT_FALSE(Shown("CanvasConsentPanel")) << "hidden at creation";
  Seconds(1.0);
  EXPECT_TRUE(Shown("CanvasConsentPanel"));
  EXPECT_FALSE(Shown("CanvasConsentPanelKids"));
  EXPECT_EQ(network->initializations(), 0);
  EXPECT_TRUE(network->requests().empty());
  // With no stored choice the toggle starts on, so targeted ads are the default of a first run.
  EXPECT_EQ(
      Child("CanvasConsentPanel/PanelDimmer/PanelContent/ImageToggleAds")->GetComponent<engine::Image>()->sprite.path,
      "Vintrel/privacyToggleOn");

  TapOn(Child("CanvasConsentPanel/PanelDimmer/PanelContent/ButtonContinue"));
  EXPECT_FALSE(Shown("CanvasConsentPanel"));
  EXPECT_TRUE(manager->consentRecorded());
  EXPECT_EQ(rt->store().GetInt("ConsentSet", 0), 1);
  // Closing the panel is what lets the SDK start. The eight frames cover that start and then the
  // first load of each format, which come a few frames apart.
  Frames(8);
  EXPECT_TRUE(AdManager::adsEnabled.get());
  for (const auto format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
    SCOPED_TRACE(ads::sdk::FormatKey(format));
    EXPECT_EQ(RequestsOf(format).size(), 1u);
  }
  EXPECT_EQ(network->requests()[0].unitId, "soundboard-android-banner");
}

TEST_F(AdManagerTest, TheToggleStoresEachChoiceAtOnceAndAPanelLeftOpenShowsItAgain) {
  ASSERT_NO_FATAL_FAILURE(Load({}));
  Frames(2);
  auto* toggle = Child("CanvasConsentPanel/PanelDimmer/PanelContent/ImageToggleAds");
  TapOn(toggle);
  EXPECT_FALSE(AdManager::targetAdsOn.get());
  // The choice is held twice, in the static value and in the instance's field, and both have to
  // follow the tap.
  EXPECT_FALSE(manager->_tagetAdsOn);
  // The fallback is the opposite of the expected value, so a key that was never written fails
  // here.
  EXPECT_EQ(rt->store().GetInt("TargetedAdsOn", 1), 0);
  EXPECT_EQ(toggle->GetComponent<engine::Image>()->sprite.path, "Vintrel/privacyToggleOff");
  // Moving the toggle is not yet consent. ConsentSet is written when Continue closes the panel,
  // which is why the next start asks again.
  EXPECT_FALSE(rt->store().HasKey("ConsentSet"));

  // The app is left with the panel open: the next start shows it again, with the stored choice.
  ASSERT_NO_FATAL_FAILURE(Load({.targetedAdsOn = 0}));
  Frames(2);
  EXPECT_TRUE(Shown("CanvasConsentPanel"));
  EXPECT_EQ(
      Child("CanvasConsentPanel/PanelDimmer/PanelContent/ImageToggleAds")->GetComponent<engine::Image>()->sprite.path,
      "Vintrel/privacyToggleOff");
  TapOn(Child("CanvasConsentPanel/PanelDimmer/PanelContent/ButtonContinue"));
  Frames(8);
  // The network was replaced by the second load, so its log holds requests of that start alone.
  for (const auto& request : network->requests()) EXPECT_EQ(request.extras.count("npa"), 1u);
}

TEST_F(AdManagerTest, TheChildrensPanelTurnsTargetedAdsOffAtOnceAndTagsBeforeTheStart) {
  // configure runs after the scene has loaded but before its first frame, in time for the manager
  // to choose the children's panel instead of the general one.
  ASSERT_NO_FATAL_FAILURE(Load({.configure = [](AdManager& m) { m.kidsDirected = true; }}));
  Frames(2);
  EXPECT_TRUE(Shown("CanvasConsentPanelKids"));
  EXPECT_FALSE(Shown("CanvasConsentPanel"));
  EXPECT_EQ(rt->store().GetInt("TargetedAdsOn", 1), 0) << "stored before the user does anything";
  EXPECT_EQ(ads::sdk::AdSdk::GetRequestConfiguration().tagForChildDirectedTreatment, ChildDirectedTag::True);
  EXPECT_EQ(network->initializations(), 0) << "the tag comes before the start";

  TapOn(Child("CanvasConsentPanelKids/PanelDimmer/PanelContent/ButtonOK"));
  EXPECT_FALSE(Shown("CanvasConsentPanelKids"));
  Frames(8);
  // The loop below would pass on an empty log, so an empty one ends the test here.
  ASSERT_FALSE(network->requests().empty());
  for (const auto& request : network->requests()) {
    EXPECT_EQ(request.childDirected, ChildDirectedTag::True);
    EXPECT_EQ(request.extras.at("npa"), "1");
  }
}

TEST_F(AdManagerTest, ALaterChildrensRunStartsAtOnceWithoutSettingTheTagAgain) {
  // consentSet is left out and LoadInitialised fills in 1. That stored consent skips the
  // children's panel, and with it the step that sets the tag.
  ASSERT_NO_FATAL_FAILURE(
      LoadInitialised({.targetedAdsOn = 0, .configure = [](AdManager& m) { m.kidsDirected = true; }}));
  EXPECT_FALSE(Shown("CanvasConsentPanelKids"));
  EXPECT_EQ(ads::sdk::AdSdk::requestConfigurationsSet(), 0);
  EXPECT_EQ(network->initializations(), 1);
  ASSERT_FALSE(network->requests().empty());
  for (const auto& request : network->requests()) {
    // The tag is not stored between runs as the targeted-ads choice is: here it stays Unspecified,
    // while npa still follows from the stored 0.
    EXPECT_EQ(request.childDirected, ChildDirectedTag::Unspecified);
    EXPECT_EQ(request.extras.at("npa"), "1") << "targeted ads stay off from the stored value";
  }
}

TEST_F(AdManagerTest, AnyStoredNonZeroValueCountsAsSetOrOn) {
  // Both values differ from 0 and from 1, so a comparison with 1 instead of a test for non-zero
  // would fail on either of them.
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.consentSet = 7, .targetedAdsOn = -2}));
  EXPECT_FALSE(Shown("CanvasConsentPanel"));
  EXPECT_TRUE(AdManager::targetAdsOn.get());
  for (const auto& request : network->requests()) EXPECT_TRUE(request.extras.empty());
}

TEST_F(AdManagerTest, TheFirstFrameRaisesTheViewportForTheBannerBeforeConsentIsKnown) {
  ASSERT_NO_FATAL_FAILURE(Load({}));
  auto* viewport = engine::SceneObject::Find("MainUI")->transform().Find("Viewport");
  // Load runs no frame, so this is the layout before the manager or the controller has touched it.
  const auto before = engine::RectTransform::RectOf(viewport->gameObject());
  Frame();
  const auto after = engine::RectTransform::RectOf(viewport->gameObject());
  EXPECT_FLOAT_EQ(after.x, before.x);
  EXPECT_FLOAT_EQ(after.y, before.y) << "the top edge stays";
  EXPECT_FLOAT_EQ(after.width, before.width);
  // y grows downwards, so y + height is the lower edge. It moves up by the banner's room while the
  // top stays, which means the viewport shrinks instead of sliding.
  EXPECT_FLOAT_EQ(after.y + after.height, before.y + before.height - GameController::kBannerRoom);
  EXPECT_TRUE(Shown("CanvasConsentPanel"));
}

TEST_F(AdManagerTest, TheBannerSitsUnderTheGridWithoutCoveringIt) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  const auto banners = network->VisibleBanners();
  ASSERT_EQ(banners.size(), 1u);
  const auto banner = engine::RectTransform::RectOf(*banners[0]);
  const auto viewport =
      engine::RectTransform::RectOf(engine::SceneObject::Find("MainUI")->transform().Find("Viewport")->gameObject());
  EXPECT_FLOAT_EQ(banner.y + banner.height, static_cast<float>(engine::Screen::height()));
  EXPECT_GE(banner.y, viewport.y + viewport.height);
}

TEST_F(AdManagerTest, ASecondAdManagerIsLeftAloneAndTheFirstStaysTheInstance) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  auto* first = AdManager::Instance();
  auto* copy = engine::SceneObject::Create("AdManager2");
  // The canvases go under the copy before the component does, so they are in place when it starts.
  engine::SceneObject::Create("CanvasConsentPanel", copy);
  engine::SceneObject::Create("CanvasConsentPanelKids", copy);
  engine::SceneObject::Create("CanvasAdLoading", copy);
  auto* second = copy->AddComponent<AdManager>();
  Frames(2);
  EXPECT_EQ(AdManager::Instance(), first);
  EXPECT_FALSE(copy->destroyed());
  EXPECT_NE(second->banner(), nullptr) << "it still makes its own components";
  EXPECT_FALSE(copy->transform().Find("CanvasConsentPanel")->gameObject().activeSelf());
}

TEST_F(AdManagerTest, EveryGateIsClosedBeforeInitialisation) {
  int noReward = 0;
  // Consent is already stored, so the missing first frame is all that keeps ads off in this test.
  ASSERT_NO_FATAL_FAILURE(Load({.consentSet = 1}));
  AdManager::OnNoRewardAdAvail->Subscribe([&] { ++noReward; });
  // Before the first frame nothing has started.
  EXPECT_FALSE(AdManager::adsEnabled.get());
  AdManager::ShowBannerAd();
  AdManager::HideBannerAd();
  AdManager::ReloadBannerAd();
  AdManager::ShowInterstialAd(true, 1.0f);
  AdManager::ShowInterstialAd(false, 0.0f);
  AdManager::ShowRewardAd();
  EXPECT_FALSE(AdManager::IsRewardAdAvail());
  EXPECT_FALSE(manager->interstitial()->IsLoaded());
  // Init is called on each component directly, past the manager, to show that the components keep
  // the gate themselves.
  manager->banner()->Init();
  manager->interstitial()->Init();
  manager->rewarded()->Init();
  manager->openAds()->Init();
  manager->openAds()->ShowAdIfAvailable();
  EXPECT_TRUE(network->requests().empty());
  EXPECT_FALSE(network->showing());
  EXPECT_FALSE(Shown("CanvasAdLoading"));
  // ShowRewardAd before the start does nothing at all: it does not even report that no reward ad
  // is available.
  EXPECT_EQ(noReward, 0);
  EXPECT_FALSE(ads::sdk::AppStateNotifier::HasSubscribers());
}

TEST_F(AdManagerTest, OnAdsInitialisedIsRaisedAfterTheComponentsStart) {
  std::size_t requestsWhenRaised = 0;
  ASSERT_NO_FATAL_FAILURE(Load({.consentSet = 1}));
  // The count is taken inside the handler, at the moment of the event. Four requests, one per
  // format, mean the components had already started; raised before them, it would read 0.
  AdManager::OnAdsInitialised->Subscribe([&] { requestsWhenRaised = network->requests().size(); });
  Frames(8);
  EXPECT_EQ(requestsWhenRaised, 4u);
}

}  // namespace
