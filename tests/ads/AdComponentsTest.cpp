// The banner, interstitial and rewarded components on the default board: the request rule, the
// banner's first-load hiding and its error text, reloads after a close, the rewarded outcomes,
// the delayed show behind the loading overlay, and the interstitial draw of a tap.
#include <gtest/gtest.h>

#include "ads/AdmobAdRewarded.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobInterstital.h"
#include "app/ButtonSoundEffect.h"
#include "app/GameController.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "sound/Tonwick.h"
#include "tests/ads/AdsTestSupport.h"

namespace {

using ads::sdk::AdFormat;
using Vintrel::Tonwick::Tonwick;

// Fixture of all the tests here: a test loads the scene with LoadInitialised, acts through the
// static AdManager calls or an icon, moves time on with Frames and Seconds, then checks what the
// fake network was asked for and is showing. It adds only the counters for the three rewarded
// events.
class AdComponentsTest : public adstest::AdSceneFixture {
 protected:
  // Counts of the rewarded outcomes.
  struct Outcomes {
    int earned = 0, notComplete = 0, noneAvailable = 0;
  };
  // The handlers capture this fixture and count into `outcomes`. RewardedOutcomes calls this again
  // after each load and still expects one count per event, so it relies on subscriptions from the
  // previous load being gone.
  Outcomes& Listen() {
    AdManager::OnUserEarnedReward->Subscribe([this] { ++outcomes.earned; });
    AdManager::OnRewardAdNotComplete->Subscribe([this] { ++outcomes.notComplete; });
    AdManager::OnNoRewardAdAvail->Subscribe([this] { ++outcomes.noneAvailable; });
    return outcomes;
  }
  Outcomes outcomes;
};

TEST_F(AdComponentsTest, EveryFormatAsksForNonPersonalisedAdsWhenTargetedAdsAreOff) {
  for (const int targeted : {0, 1}) {
    SCOPED_TRACE(targeted ? "targeted ads on" : "targeted ads off");
    // A fatal assertion inside a helper only leaves that helper; this wrapper ends the test too,
    // so nothing below runs on a half-loaded scene.
    ASSERT_NO_FATAL_FAILURE(LoadInitialised({.targetedAdsOn = targeted}));
    // One request each for banner, interstitial, rewarded and app-open. This must be an ASSERT,
    // since the loop below would pass without checking anything if the list were empty.
    ASSERT_EQ(network->requests().size(), 4u);
    for (const auto& request : network->requests()) {
      SCOPED_TRACE(ads::sdk::FormatKey(request.format));
      if (targeted) EXPECT_TRUE(request.extras.empty());
      else EXPECT_EQ(request.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
    }
  }
}

// The targeting choice is read when a request is made: the banner requested during loading keeps
// its old extras, and only the reload's request, index 1, carries the new one.
TEST_F(AdComponentsTest, AReloadedBannerFollowsTheNewChoiceAndReplacesTheOldOne) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  AdManager::DisableTargetedAds();
  AdManager::ReloadBannerAd();
  Frames(3);
  const auto banners = RequestsOf(AdFormat::Banner);
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[1].extras.at("npa"), "1");
  EXPECT_EQ(network->VisibleBanners().size(), 1u) << "two banners on screen";
  EXPECT_EQ(RequestsOf(AdFormat::Interstitial).size(), 1u) << "the loaded interstitial keeps its request";
}

TEST_F(AdComponentsTest, WithShowAdRightAwayOffTheFirstBannerStaysHiddenUntilShown) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.configure = [](AdManager& m) { m.showAdRightAway = false; }}));
  EXPECT_TRUE(network->VisibleBanners().empty());
  // The flag was set to false before loading, so this shows that it holds back one load only: the
  // manager has switched it on again by now, which is why the reload below appears without a
  // ShowBannerAd.
  EXPECT_TRUE(manager->showAdRightAway);
  AdManager::ShowBannerAd();
  EXPECT_EQ(network->VisibleBanners().size(), 1u);
  AdManager::ReloadBannerAd();
  Frames(3);
  EXPECT_EQ(network->VisibleBanners().size(), 1u) << "a later load shows at once";
}

// The options panel hides the banner while it is in; a panel that came in before the ad SDK
// started (so before any banner view) keeps the first banner hidden until it leaves.
TEST_F(AdComponentsTest, ABannerFirstLoadedWhileHiddenStaysHiddenUntilShown) {
  for (const bool rightAway : {true, false}) {
    SCOPED_TRACE(rightAway ? "showAdRightAway" : "not showAdRightAway");
    ASSERT_NO_FATAL_FAILURE(
        Load({.consentSet = 1, .configure = [rightAway](AdManager& m) { m.showAdRightAway = rightAway; }}));
    AdManager::HideBannerAd();
    EXPECT_TRUE(network->requests().empty()) << "nothing is asked for before the ad SDK starts";
    Frames(8);
    ASSERT_TRUE(AdManager::adsEnabled.get());
    ASSERT_EQ(RequestsOf(AdFormat::Banner).size(), 1u);
    EXPECT_TRUE(network->VisibleBanners().empty());
    AdManager::ShowBannerAd();
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
  }
}

TEST_F(AdComponentsTest, TheBannerGoesOnTheEdgeTheManagerNames) {
  ASSERT_NO_FATAL_FAILURE(
      LoadInitialised({.configure = [](AdManager& m) { m.bannerPos = AdManager::BannerPos::Top; }}));
  ASSERT_EQ(network->VisibleBanners().size(), 1u);
  // A y of 0 is the top edge here, so the rectangle is measured downwards from the top of the
  // screen.
  EXPECT_FLOAT_EQ(engine::RectTransform::RectOf(*network->VisibleBanners()[0]).y, 0.0f);
}

TEST_F(AdComponentsTest, ABannerThatFailsToLoadLogsItsErrorAndIsNotRetried) {
  ads::sdk::NetworkSettings settings;
  // With a fill of 0 the request fails, and the error text set next must come out directly after
  // the colon of the log line.
  settings[AdFormat::Banner].fill = 0;
  settings[AdFormat::Banner].error = "No fill";
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
  EXPECT_EQ(CountLog("===================== ERROR BANNER ====================:No fill"), 1);
  // Leaves time for a retry to show itself; without this wait the request count would prove
  // little.
  Seconds(2);
  EXPECT_EQ(RequestsOf(AdFormat::Banner).size(), 1u);
}

TEST_F(AdComponentsTest, OnlyTheEnabledFormatsLoad) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.configure = [](AdManager& m) {
    m.bannerAdsEnabled = false;
    m.rewardAdsEnabled = false;
    m.openAdsEnabled = false;
  }}));
  ASSERT_EQ(network->requests().size(), 1u);
  EXPECT_EQ(network->requests()[0].format, AdFormat::Interstitial);
  AdManager::ShowInterstialAd(false, 0);
  EXPECT_EQ(network->showing(), AdFormat::Interstitial) << "interstitials show without a banner";
}

TEST_F(AdComponentsTest, AClosedInterstitialIsFollowedByANewRequest) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  AdManager::ShowInterstialAd(false, 0);
  ASSERT_EQ(network->showing(), AdFormat::Interstitial);
  // Showing uses up the loaded ad at once, while the replacement is requested only after the
  // close, hence the second request counted below.
  EXPECT_FALSE(manager->interstitial()->IsLoaded());
  network->CloseFullScreen();
  Frames(4);
  EXPECT_EQ(RequestsOf(AdFormat::Interstitial).size(), 2u);
  EXPECT_TRUE(manager->interstitial()->IsLoaded());
}

TEST_F(AdComponentsTest, RewardedOutcomes) {
  ads::sdk::NetworkSettings settings;
  // The reward falls due after 2 seconds of watching: the 2.2 seconds of the first show pass it,
  // the 1.0 second of the second show does not.
  settings.rewardSeconds = 2;
  // Watched to the reward: only the reward, then a new request.
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
  Listen();
  ASSERT_TRUE(AdManager::IsRewardAdAvail());
  AdManager::ShowRewardAd();
  Seconds(2.2);
  network->CloseFullScreen();
  Frames(4);
  EXPECT_EQ(outcomes.earned, 1);
  EXPECT_EQ(outcomes.notComplete, 0);
  EXPECT_EQ(RequestsOf(AdFormat::Rewarded).size(), 2u);
  ASSERT_TRUE(AdManager::IsRewardAdAvail());

  // Closed early: only "not complete", then a new request.
  AdManager::ShowRewardAd();
  Seconds(1.0);
  network->CloseFullScreen();
  Frames(4);
  // The counts run on from the first show, so an unchanged 1 means that the early close earned
  // nothing.
  EXPECT_EQ(outcomes.earned, 1);
  EXPECT_EQ(outcomes.notComplete, 1);
  EXPECT_EQ(RequestsOf(AdFormat::Rewarded).size(), 3u);

  // None loaded: "none available".
  settings[AdFormat::Rewarded].fill = 0;
  // Reset by hand, because the earlier counts belong to the same test; the next load starts the
  // scene again but does not touch this member.
  outcomes = {};
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
  Listen();
  EXPECT_FALSE(AdManager::IsRewardAdAvail());
  AdManager::ShowRewardAd();
  EXPECT_EQ(outcomes.noneAvailable, 1);

  // Disabled: no event at all.
  outcomes = {};
  // Uses the default network instead of the one that never fills, so the silence comes from the
  // disabled format. Even "none available" must not be raised.
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.configure = [](AdManager& m) { m.rewardAdsEnabled = false; }}));
  Listen();
  AdManager::ShowRewardAd();
  Frames(2);
  EXPECT_EQ(outcomes.earned + outcomes.notComplete + outcomes.noneAvailable, 0);
  EXPECT_FALSE(network->showing());
}

// Each row loads a fresh scene and looks three times: right after the call, at 0.9 seconds and at
// 1.1 seconds. Row one (loading on, delay 1) expects the overlay and no ad, still no ad at 0.9,
// then the ad without the overlay at 1.1. In the last row nothing is loaded, so not even the
// overlay may appear.
TEST_F(AdComponentsTest, TheDelayedShowAndItsOverlay) {
  struct DelayCase {
    bool adLoading;
    float delay;
    bool loaded;
    bool overlayFirst;  // the overlay shows while the ad waits
    bool shownAtOnce;
    bool shownAfterDelay;
  };
  const DelayCase cases[] = {
      {true, 1.0f, true, true, false, true},    {true, 0.0f, true, false, true, true},
      {true, -1.0f, true, false, true, true},   {false, 5.0f, true, false, true, true},  // the delay is not used
      {true, 1.0f, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "adLoading " << c.adLoading << ", delay " << c.delay << ", loaded " << c.loaded);
    ads::sdk::NetworkSettings settings;
    if (!c.loaded) settings[AdFormat::Interstitial].fill = 0;
    ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
    AdManager::ShowInterstialAd(c.adLoading, c.delay);
    EXPECT_EQ(Shown("CanvasAdLoading"), c.overlayFirst);
    EXPECT_EQ(network->showing().has_value(), c.shownAtOnce);
    Seconds(0.9);
    EXPECT_EQ(network->showing().has_value(), c.shownAtOnce);
    // 0.9 + 0.2 = 1.1 seconds in total, so the two waits bracket the 1 second delay and catch a
    // show that is either early or late.
    Seconds(0.2);
    EXPECT_EQ(network->showing().has_value(), c.shownAfterDelay);
    EXPECT_FALSE(Shown("CanvasAdLoading"));
  }
}

TEST_F(AdComponentsTest, TheSpinnerTurnsClockwiseOnceASecond) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  AdManager::ShowInterstialAd(true, 1.0f);
  auto& spinner = Child("CanvasAdLoading/ImageSpinner")->transform();
  // The rotation is a quaternion, whose z part is the sine of half the angle: -90 degrees gives
  // sin(-45 degrees), about -0.707. The tolerance of 0.05 allows roughly 8 degrees, or 0.02
  // seconds of turning, for frame steps.
  Seconds(0.25);
  // A quarter turn clockwise, as the user sees it: -90 degrees about z.
  EXPECT_NEAR(spinner.rotation().z, -std::sin(std::numbers::pi / 4), 0.05);
}

// With the default factor of 20 a tap goes to the ad one time in 19.
TEST_F(AdComponentsTest, TheDrawGivesOneTapInNineteenToTheAd) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  Seconds(0.2);  // the grid
  auto* icon = engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>();
  auto* sound = Tonwick::Instance();
  int toAd = 0;
  // A multiple of 19, so the expected count is whole: 1900 / 19 = 100. The standard deviation is
  // the root of 100 * 18 / 19, about 9.7, which makes the margin of 30 slightly more than three of
  // them.
  constexpr int kTaps = 1900;
  for (int i = 0; i < kTaps; ++i) {
    // The list has to be empty before each tap, because an empty list afterwards is the only sign
    // that the tap went to the ad; one sound left over would hide every later draw.
    sound->_StopAllSFX();
    icon->Fire();
    if (sound->sfxObjects.empty()) ++toAd;
    if (i % 30 == 0) Frame();  // stopped voices are released at the end of a frame
  }
  // 100 expected; the bounds are about three standard deviations either side.
  EXPECT_GE(toAd, 70);
  EXPECT_LE(toAd, 130);
}

TEST_F(AdComponentsTest, ADrawnTapBringsTheInterstitialAfterTheOverlayAndNoSound) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  Seconds(0.2);
  // Every draw now returns its lowest value, the one that sends a tap to the ad, so the result no
  // longer depends on chance. It is set after loading, just before the tap.
  engine::Random::SetSource([](int minInclusive, int) { return minInclusive; });
  TapOn(engine::SceneObject::Find("boing"));
  auto* icon = engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>();
  EXPECT_TRUE(Tonwick::Instance()->sfxObjects.empty());
  EXPECT_FALSE(icon->spinning());
  EXPECT_EQ(icon->pressTime(), -1.0f);
  EXPECT_TRUE(Shown("CanvasAdLoading"));
  Seconds(1.1);
  EXPECT_EQ(network->showing(), AdFormat::Interstitial);
  EXPECT_FALSE(Shown("CanvasAdLoading"));
}

TEST_F(AdComponentsTest, ADrawnTapWithNothingLoadedDoesNothingAtAll) {
  ads::sdk::NetworkSettings settings;
  settings[AdFormat::Interstitial].fill = 0;
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
  Seconds(0.2);
  engine::Random::SetSource([](int minInclusive, int) { return minInclusive; });
  TapOn(engine::SceneObject::Find("boing"));
  EXPECT_TRUE(Tonwick::Instance()->sfxObjects.empty());
  EXPECT_FALSE(engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>()->spinning());
  EXPECT_FALSE(Shown("CanvasAdLoading"));
  // Longer than the 1.1 seconds after which a drawn tap has its ad on screen in the test above, so
  // a late show would be noticed.
  Seconds(1.5);
  EXPECT_FALSE(network->showing());
}

// A factor of 1 or less leaves the draw an empty range, which would give every tap to the ad.
TEST_F(AdComponentsTest, AFactorOfOneOrLessSkipsTheDrawAndSaysSoOnce) {
  for (const int factor : {1, 0, -5}) {
    SCOPED_TRACE(factor);
    // The count below must cover this factor alone: three taps share one message, and lines kept
    // from the previous factor would raise it to 2.
    engine::Log::ClearCaptured();
    ASSERT_NO_FATAL_FAILURE(LoadInitialised());
    Seconds(0.2);
    GameController::adsRandomFactor = factor;
    auto* sound = Tonwick::Instance();
    for (int i = 0; i < 3; ++i) {
      // Leaves only the current tap's sound to be counted; otherwise the size would grow to 2 and
      // 3.
      sound->_StopAllSFX();
      engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>()->Fire();
      EXPECT_EQ(sound->sfxObjects.size(), 1u) << "the tap plays";
    }
    EXPECT_FALSE(Shown("CanvasAdLoading"));
    EXPECT_EQ(CountLog("an empty range for the interstitial draw"), 1);
  }
}

// A run without ads takes the factor as 1, whatever the scene or the remote configuration set.
TEST_F(AdComponentsTest, ARunWithoutAdsSkipsTheDrawAndSaysSoOnce) {
  for (const int factor : {20, 2}) {
    SCOPED_TRACE(factor);
    engine::Log::ClearCaptured();
    ASSERT_NO_FATAL_FAILURE(LoadInitialised());
    Seconds(0.2);
    GameController::withoutAds = true;
    GameController::adsRandomFactor = factor;
    auto* sound = Tonwick::Instance();
    for (int i = 0; i < 30; ++i) {
      sound->_StopAllSFX();
      engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>()->Fire();
      EXPECT_EQ(sound->sfxObjects.size(), 1u) << "the tap plays";
    }
    EXPECT_FALSE(Shown("CanvasAdLoading"));
    EXPECT_EQ(CountLog("this run is without ads: the interstitial draw is skipped"), 1);
  }
}

TEST_F(AdComponentsTest, AFactorOfTwoGivesEveryTapToTheAd) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  Seconds(0.2);
  GameController::adsRandomFactor = 2;
  // A factor of 2 leaves a single value to draw, so chance plays no part. No frame runs between
  // the taps, so a sound started by any of the 20 would still be listed afterwards.
  for (int i = 0; i < 20; ++i) engine::SceneObject::Find("boing")->GetComponent<ButtonSoundEffect>()->Fire();
  EXPECT_TRUE(Tonwick::Instance()->sfxObjects.empty());
}

}  // namespace

namespace {

// The delayed show can come while an app-open ad covers the screen: the interstitial is refused
// then, but stays loaded for the next drawn tap instead of being lost for the rest of the run.
TEST_F(AdComponentsTest, AnInterstitialRefusedWhileTheScreenIsTakenStaysLoaded) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  AdManager::ShowInterstialAd(true, 1.0f);
  // Losing and regaining focus brings up the app-open ad while the interstitial is still waiting
  // out its 1 second delay.
  rt->input().SetFocus(false);
  Frames(2);
  rt->input().SetFocus(true);
  Frames(2);
  ASSERT_EQ(network->showing(), AdFormat::AppOpen);
  // Together with the frames already run, this takes the delayed show past its moment while the
  // app-open ad still holds the screen.
  Seconds(1.0);
  EXPECT_EQ(network->showing(), AdFormat::AppOpen);
  EXPECT_FALSE(Shown("CanvasAdLoading"));
  EXPECT_TRUE(manager->interstitial()->IsLoaded());
  network->CloseFullScreen();
  Frames(2);
  // Shown without a delay and with no time for a new load to be waited for, which proves that the
  // refused ad itself was still usable.
  AdManager::ShowInterstialAd(false, 0);
  EXPECT_EQ(network->showing(), AdFormat::Interstitial);
}

}  // namespace

namespace {

// A full-screen ad is the ad SDK's own screen: the back key closes it, with the events of its close
// button, and the app does not quit. Anywhere else, the loading overlay included, Escape quits.
TEST_F(AdComponentsTest, EscapeClosesAFullScreenAdAndQuitsEverywhereElse) {
  struct EscapeCase {
    const char* name;
    std::function<void()> bringUp;
    bool quits;
    std::function<void()> check;
  };
  const EscapeCase kCases[] = {
      {"interstitial", [] { AdManager::ShowInterstialAd(false, 0); }, false,
       [this] { EXPECT_EQ(RequestsOf(AdFormat::Interstitial).size(), 2u); }},
      {"rewarded", [] { AdManager::ShowRewardAd(); }, false,
       [this] {
         EXPECT_EQ(outcomes.notComplete, 1);
         EXPECT_EQ(outcomes.earned, 0);
         EXPECT_EQ(RequestsOf(AdFormat::Rewarded).size(), 2u);
       }},
      {"app open",
       [this] {
         rt->input().SetFocus(false);
         Frames(2);
         rt->input().SetFocus(true);
         Frames(2);
       },
       false,
       [this] {
         EXPECT_EQ(CountLog("Closed app open ad"), 1);
         EXPECT_EQ(RequestsOf(AdFormat::AppOpen).size(), 2u);
       }},
      {"loading overlay",
       [this] {
         AdManager::ShowInterstialAd(true, 1.0f);
         EXPECT_TRUE(Shown("CanvasAdLoading"));
       },
       true, [] {}},
      {"board", [] {}, true, [] {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    engine::Log::ClearCaptured();
    outcomes = {};
    ASSERT_NO_FATAL_FAILURE(LoadInitialised());
    Listen();
    c.bringUp();
    EXPECT_EQ(network->showing().has_value(), !c.quits);
    rt->input().TapKey(engine::Key::Escape);
    Frames(4);
    EXPECT_EQ(rt->engine().quitRequested(), c.quits);
    EXPECT_FALSE(network->showing());
    c.check();
  }
}

}  // namespace
