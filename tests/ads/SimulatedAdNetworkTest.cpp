// The ad SDK layer over the simulated network: timing of events, the request log, fill, the test
// ads on screen, showings and their event order, app states and the wall clock.
#include <gtest/gtest.h>

#include <vector>

#include "ads/sdk/BannerView.h"
#include "ads/sdk/FullScreenAds.h"
#include "engine/input/InputModule.h"
#include "engine/ui/RectTransform.h"
#include "tests/ads/AdsTestSupport.h"

namespace {

using namespace ads::sdk;

// Each test gets a fresh engine and a network with default settings from SetUp. A test that needs
// other settings calls StartAds again before it creates its ads, because that call builds a new
// engine and replaces `network`, and anything requested earlier would belong to the old one.
class SimulatedAdNetworkTest : public adstest::AdsFixture {
 protected:
  void SetUp() override { StartAds(); }
};

// The same extra that the ad components send when targeted ads are off, so the request log is
// checked here with the form the app uses.
AdRequest Npa() { return AdRequest::Builder().AddExtra("npa", "1").Build(); }

// Both halves check the counter twice: right after the call, when it must still be 0, and again
// after a few frames. Callers can therefore finish setting up after Initialize or LoadAd returns
// without being called back half-way.
TEST_F(SimulatedAdNetworkTest, EventsComeAtALaterFrameEvenAtLatencyZero) {
  int completed = 0;
  AdSdk::Initialize([&](const InitializationStatus&) { ++completed; });
  EXPECT_EQ(completed, 0) << "called back from inside Initialize";
  Frames(3);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(AdSdk::IsInitialized());

  InterstitialAd ad("unit-i");
  int loaded = 0;
  ad.OnAdLoaded.Subscribe([&] { ++loaded; });
  ad.LoadAd(AdRequest());
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(ad.IsLoaded());
  Frames(3);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(SimulatedAdNetworkTest, LatencyHoldsTheAnswerBack) {
  NetworkSettings settings;
  settings[AdFormat::Rewarded].latency = 0.5;
  StartAds(settings);
  RewardedAd ad("unit-r");
  ad.LoadAd(AdRequest());
  // 0.45 s is just short of the 0.5 s latency, and the further 0.1 s makes 0.55 s, just past it.
  Seconds(0.45);
  EXPECT_FALSE(ad.IsLoaded());
  Seconds(0.1);
  EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(SimulatedAdNetworkTest, EveryRequestIsRecordedAndLoggedWithItsExtrasAndTag) {
  // The tag is set before any request is made, since each record carries the tag along with its
  // own extras.
  AdSdk::SetRequestConfiguration(
      RequestConfigurationBuilder().SetTagForChildDirectedTreatment(ChildDirectedTag::True).Build());
  InterstitialAd ad("unit-i");
  ad.LoadAd(Npa());
  BannerView banner("unit-b", AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth), AdPosition::Bottom);
  banner.LoadAd(AdRequest());
  // No frame has run yet: a request is recorded during LoadAd itself, and only its answer waits
  // for a later frame.
  ASSERT_EQ(network->requests().size(), 2u);
  const auto& first = network->requests()[0];
  EXPECT_EQ(first.format, AdFormat::Interstitial);
  EXPECT_EQ(first.unitId, "unit-i");
  EXPECT_EQ(first.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
  EXPECT_EQ(first.childDirected, ChildDirectedTag::True);
  EXPECT_TRUE(network->requests()[1].extras.empty());
  EXPECT_EQ(CountLog("Ad network: interstitial request for unit unit-i, extras {npa=1}, child-directed tag true"), 1);
}

TEST_F(SimulatedAdNetworkTest, FillAlwaysNeverOrAProbability) {
  struct FillCase {
    double fill;
    int minFilled, maxFilled;  // of 200 loads
  };
  // At 0.5 the expected count is 100 of 200 with a standard deviation of about 7, so 70 to 130
  // leaves more than four deviations on either side. The fills 1.0 and 0.0 must be exact.
  for (const auto& c : {FillCase{1.0, 200, 200}, FillCase{0.0, 0, 0}, FillCase{0.5, 70, 130}}) {
    SCOPED_TRACE(c.fill);
    NetworkSettings settings;
    settings[AdFormat::Interstitial].fill = c.fill;
    settings[AdFormat::Interstitial].error = "Nothing to show";
    StartAds(settings);
    // The ads are held by pointer so that each keeps its address while the vector grows, and all
    // of them must live until the frames below deliver their answers.
    std::vector<std::unique_ptr<InterstitialAd>> ads;
    int failed = 0;
    std::string message;
    for (int i = 0; i < 200; ++i) {
      ads.push_back(std::make_unique<InterstitialAd>("unit-i"));
      ads.back()->OnAdFailedToLoad.Subscribe([&](const LoadAdError& e) {
        ++failed;
        message = e.GetMessage();
      });
      ads.back()->LoadAd(AdRequest());
    }
    Frames(3);
    const int filled = static_cast<int>(std::count_if(ads.begin(), ads.end(), [](auto& a) { return a->IsLoaded(); }));
    EXPECT_GE(filled, c.minFilled);
    EXPECT_LE(filled, c.maxFilled);
    // Every load gets exactly one answer, so none is lost and none is reported both as filled and
    // as failed.
    EXPECT_EQ(filled + failed, 200);
    if (failed) {
      EXPECT_EQ(message, "Nothing to show");
    }
  }
}

TEST_F(SimulatedAdNetworkTest, TheBannerStripSitsOnItsEdgeAtItsSizeAndHidesAndGoes) {
  for (const auto position : {AdPosition::Bottom, AdPosition::Top}) {
    SCOPED_TRACE(position == AdPosition::Top ? "top" : "bottom");
    const AdSize size = AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth);
    EXPECT_EQ(size.height, 62);  // 15 % of the phone's 411 units of width
    auto banner = std::make_unique<BannerView>("unit-b", size, position);
    banner->LoadAd(AdRequest());
    Frames(3);
    ASSERT_EQ(network->VisibleBanners().size(), 1u);
    const auto rect = network->VisibleBanners()[0]->GetComponent<engine::RectTransform>()->worldRect();
    EXPECT_FLOAT_EQ(rect.width, 1080);
    // 62 units at 420 dpi are 62 * 420 / 160 = 162.75 pixels, rounded to 163. With y counted from
    // the top, the bottom strip starts at 1920 - 163 = 1757.
    EXPECT_FLOAT_EQ(rect.height, 163);  // 62 units at 420 dpi
    EXPECT_FLOAT_EQ(rect.y, position == AdPosition::Top ? 0.0f : 1920.0f - 163.0f);
    banner->Hide();
    EXPECT_TRUE(network->VisibleBanners().empty());
    banner->Show();
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
    // Destroying the view takes its strip off the screen. The second pass depends on this, as it
    // expects exactly one visible banner.
    banner.reset();
    EXPECT_TRUE(network->VisibleBanners().empty());
  }
}

// The adaptive height is 15 % of the width in units, held between 50 and 90, and never taller
// on screen than the 240-pixel strip the app leaves under its grid, however dense the screen.
TEST_F(SimulatedAdNetworkTest, TheAdaptiveBannerFitsTheStripOnEveryDevice) {
  struct DeviceCase {
    engine::DeviceProfile device;
    int units;     // the banner's height in units
    float pixels;  // and on screen
  };
  // The third device shows the limit at work: 560 dpi is 3.5 pixels a unit, so 77 units would be
  // 270 pixels; 240 / 3.5 = 68.6 is cut down to 68 units, or 238 pixels. In the last one, 960 dpi
  // is 6 pixels a unit, and 240 / 6 = 40 units wins over the lower bound of 50.
  const DeviceCase kDevices[] = {
      {engine::DeviceProfile::Phone(), 62, 163},   // 411 units wide
      {engine::DeviceProfile::Tablet(), 90, 149},  // 931 units wide: the upper bound
      {{1800, 2560, 560}, 68, 238},                // 514 units wide would give 77, 270 pixels
      {{1440, 2560, 640}, 54, 216},                // fits as it is
      {{1200, 2000, 960}, 40, 240},                // even the lower bound of 50 would not fit
  };
  for (const auto& c : kDevices) {
    SCOPED_TRACE(c.device.ToString());
    engine::RuntimeOptions options;
    options.profile = c.device;
    StartEngine(options);
    // A new engine starts without a network, so one is installed again for each device before the
    // banner is made.
    InstallNetwork({});
    const AdSize size = AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth);
    EXPECT_EQ(size.height, c.units);
    BannerView banner("unit-b", size, AdPosition::Bottom);
    banner.LoadAd(AdRequest());
    Frames(3);
    ASSERT_EQ(network->VisibleBanners().size(), 1u);
    const auto rect = network->VisibleBanners()[0]->GetComponent<engine::RectTransform>()->worldRect();
    EXPECT_FLOAT_EQ(rect.height, c.pixels);
    EXPECT_LE(rect.height, 240.0f);
  }
}

TEST_F(SimulatedAdNetworkTest, ABannerHiddenWhileLoadingArrivesHidden) {
  BannerView banner("unit-b", AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth), AdPosition::Bottom);
  banner.LoadAd(AdRequest());
  // The strip does not exist yet, so the view has to remember the hidden state and apply it when
  // the ad arrives.
  banner.Hide();
  Frames(3);
  EXPECT_TRUE(network->VisibleBanners().empty());
  banner.Show();
  EXPECT_EQ(network->VisibleBanners().size(), 1u);
}

// The rewarded component relies on the reward coming before the close of the same showing.
TEST_F(SimulatedAdNetworkTest, ARewardedAdGrantsAfterItsCountdownBeforeItCloses) {
  NetworkSettings settings;
  settings.rewardSeconds = 2;
  StartAds(settings);
  for (const bool watch : {true, false}) {
    SCOPED_TRACE(watch ? "watched" : "closed early");
    RewardedAd ad("unit-r");
    std::vector<std::string> events;
    ad.OnAdOpening.Subscribe([&] { events.push_back("opening"); });
    ad.OnUserEarnedReward.Subscribe([&](const Reward&) { events.push_back("reward"); });
    ad.OnAdClosed.Subscribe([&] { events.push_back("closed"); });
    ad.LoadAd(AdRequest());
    Frames(3);
    ad.Show();
    EXPECT_FALSE(ad.IsLoaded()) << "an ad shows once";
    // 2.1 s passes the 2 s countdown and 1.0 s does not. The ad stays up in both cases until
    // CloseFullScreen, because this network was not told to close ads by itself.
    Seconds(watch ? 2.1 : 1.0);
    EXPECT_EQ(network->showing(), AdFormat::Rewarded);
    network->CloseFullScreen();
    Frames(2);
    const std::vector<std::string> watched{"opening", "reward", "closed"}, early{"opening", "closed"};
    EXPECT_EQ(events, watch ? watched : early);
  }
}

TEST_F(SimulatedAdNetworkTest, AppOpenAdsReportEveryStepAndAHeadlessRunClosesThem) {
  NetworkSettings settings;
  settings.headlessCloseSeconds = 3;
  StartAds(settings, /*closeByItself=*/true);
  // The callback hands over the loaded ad, and this pointer keeps it alive for the showing after
  // the callback returns.
  std::shared_ptr<AppOpenAd> ad;
  AppOpenAd::Load("unit-o", ScreenOrientation::LandscapeLeft, AdRequest(),
                  [&](std::shared_ptr<AppOpenAd> loaded, const LoadAdError* error) {
                    EXPECT_EQ(error, nullptr);
                    ad = std::move(loaded);
                  });
  Frames(3);
  ASSERT_TRUE(ad);
  std::vector<std::string> events;
  ad->OnAdFullScreenContentOpened.Subscribe([&] { events.push_back("opened"); });
  ad->OnAdImpressionRecorded.Subscribe([&] { events.push_back("impression"); });
  ad->OnAdPaid.Subscribe(
      [&](const AdValue& v) { events.push_back("paid " + v.currencyCode + std::to_string(v.value)); });
  ad->OnAdFullScreenContentClosed.Subscribe([&] { events.push_back("closed"); });
  ad->Show();
  // 2.9 s is just inside the 3 s after which the network closes the ad itself, and 0.2 s more goes
  // past it.
  Seconds(2.9);
  EXPECT_EQ(network->showing(), AdFormat::AppOpen);
  Seconds(0.2);
  EXPECT_FALSE(network->showing());
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid USD1500", "closed"}));
}

// Both ads are loaded before either shows, so the second is refused only because the screen is
// taken. It is told through its own failure event and does not displace the first.
TEST_F(SimulatedAdNetworkTest, ASecondShowingFailsToPresent) {
  InterstitialAd first("unit-i");
  RewardedAd second("unit-r");
  std::string failure;
  second.OnAdFailedToShow.Subscribe([&](const AdError& e) { failure = e.GetMessage(); });
  first.LoadAd(AdRequest());
  second.LoadAd(AdRequest());
  Frames(3);
  first.Show();
  second.Show();
  Frames(2);
  EXPECT_EQ(network->showing(), AdFormat::Interstitial);
  EXPECT_EQ(failure, "Another full-screen ad is on screen");
}

TEST_F(SimulatedAdNetworkTest, AnAdThatIsGoneHearsNothing) {
  auto ad = std::make_unique<InterstitialAd>("unit-i");
  ad->LoadAd(AdRequest());
  // The ad goes between its request and the answer, while the network still has an event due for
  // it.
  ad.reset();
  Frames(3);  // would reach a freed ad under the sanitizers
  SUCCEED();
}

// Only a change of focus is reported, so three SetFocus calls give two states.
TEST_F(SimulatedAdNetworkTest, FocusChangesBecomeAppStates) {
  std::vector<AppState> states;
  AppStateNotifier::Subscribe([&](AppState s) { states.push_back(s); });
  rt->input().SetFocus(false);
  Frame();
  rt->input().SetFocus(false);  // no change, no notification
  Frame();
  rt->input().SetFocus(true);
  Frame();
  EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
}

TEST_F(SimulatedAdNetworkTest, TheWallClockMovesOnlyWhenToldOnceFixed) {
  EXPECT_EQ(WallClock::UtcNow(), adstest::FixedStart());
  // The fixture has fixed the clock at FixedStart, so the two readings can be compared exactly. A
  // negative step throws instead of turning the time back.
  WallClock::Advance(std::chrono::hours(4));
  EXPECT_EQ(WallClock::UtcNow(), adstest::FixedStart() + std::chrono::hours(4));
  EXPECT_THROW(WallClock::Advance(WallClock::Seconds(-1)), std::invalid_argument);
}

TEST_F(SimulatedAdNetworkTest, ASecondRuntimeSeesNoNetworkNoConfigurationAndItsOwnClock) {
  AdSdk::SetRequestConfiguration(
      RequestConfigurationBuilder().SetTagForChildDirectedTreatment(ChildDirectedTag::True).Build());
  WallClock::Advance(std::chrono::hours(100));
  // StartEngine alone installs no network. The fixture's `network` pointer still holds the old
  // one, but the SDK looks it up on the current runtime, where the request configuration is unset
  // again too.
  StartEngine();
  EXPECT_EQ(AdSdk::Network(), nullptr);
  EXPECT_EQ(AdSdk::requestConfigurationsSet(), 0);
  EXPECT_EQ(AdSdk::GetRequestConfiguration().tagForChildDirectedTreatment, ChildDirectedTag::Unspecified);
  EXPECT_LT(WallClock::UtcNow(), std::chrono::system_clock::now() + std::chrono::hours(1));
  int completed = 0;
  // Without a network the completion callback never comes in these frames; the log line is the
  // only sign of it.
  AdSdk::Initialize([&](const InitializationStatus&) { ++completed; });
  Frames(3);
  EXPECT_EQ(completed, 0) << "without a network nothing starts";
  EXPECT_EQ(CountLog("no ad network"), 1);
}

}  // namespace
