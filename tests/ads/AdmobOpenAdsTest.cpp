// App-open ads on the default board: the four-hour rule by the wall clock, showing on Foreground
// only, one showing at a time, the reload after a close or a failed showing, and every log text.
#include <gtest/gtest.h>

#include "ads/AdmobOpenAds.h"
#include "tests/ads/AdsTestSupport.h"

namespace {

using ads::sdk::AdFormat;
using namespace std::chrono_literals;

// Checks app-open ads by switching the input focus, which reaches the ad component as Background
// and Foreground, and by moving the fixed wall clock. Background loads an ad if none is available,
// and Foreground shows the one held if it is fresh enough. A stale, closed or failed ad is
// replaced by a new request, so the number of app-open requests tells which path was taken. Two
// frames follow each focus change to let the change and its effects arrive.
class AdmobOpenAdsTest : public adstest::AdSceneFixture {
 protected:
  void Background() {
    rt->input().SetFocus(false);
    Frames(2);
  }
  void Foreground() {
    rt->input().SetFocus(true);
    Frames(2);
  }
  std::size_t OpenRequests() const { return RequestsOf(AdFormat::AppOpen).size(); }
};

TEST_F(AdmobOpenAdsTest, AnAdShowsWithinFourHoursOfItsLoadAndNotAfter) {
  struct AgeCase {
    std::chrono::seconds age;
    bool shows;
  };
  // Exactly four hours already counts as stale: 3 h 59 min shows, 4 h does not. Each round loads
  // the board again, which also puts the clock back to its fixed start.
  for (const auto& c : {AgeCase{3h + 59min, true}, AgeCase{4h, false}, AgeCase{30h, false}}) {
    SCOPED_TRACE(c.age.count());
    ASSERT_NO_FATAL_FAILURE(LoadInitialised());
    ASSERT_EQ(OpenRequests(), 1u);
    Background();
    EXPECT_EQ(OpenRequests(), 1u) << "an ad is available: Background asks for nothing";
    // The clock moves after Background, so that step still sees a fresh ad. The age is then judged
    // on the return to the foreground.
    ads::sdk::WallClock::Advance(c.age);
    Foreground();
    EXPECT_EQ(network->showing() == AdFormat::AppOpen, c.shows);
    EXPECT_EQ(manager->openAds()->showing(), c.shows);
    EXPECT_EQ(OpenRequests(), c.shows ? 1u : 2u) << "a stale ad is replaced";
    if (c.shows) continue;
    // The fresh ad shows only at a later return to the foreground.
    Frames(3);
    EXPECT_FALSE(network->showing());
    // The clock is not moved again: the replacement's age counts from its own load, so it shows
    // although the first ad had expired.
    Background();
    Foreground();
    EXPECT_EQ(network->showing(), AdFormat::AppOpen);
  }
}

TEST_F(AdmobOpenAdsTest, GoingToTheBackgroundWithNoAdStartsALoad) {
  ads::sdk::NetworkSettings settings;
  // A fill of 0 makes the load at the start fail, which leaves nothing available when the app goes
  // to the background.
  settings[AdFormat::AppOpen].fill = 0;
  settings[AdFormat::AppOpen].error = "Nothing yet";
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.network = settings}));
  EXPECT_EQ(CountLog("Failed to load the ad. (reason: Nothing yet)"), 1);
  Background();
  // One request from the start and one from Background.
  EXPECT_EQ(OpenRequests(), 2u);
}

TEST_F(AdmobOpenAdsTest, AForegroundWhileAnAdShowsShowsNoSecondAd) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  Background();
  Foreground();
  ASSERT_EQ(network->showing(), AdFormat::AppOpen);
  // A second ad arrives meanwhile (a Background with none available would load one).
  manager->openAds()->LoadAd();
  Frames(3);
  Background();
  Foreground();
  EXPECT_EQ(CountLog("Displayed app open ad"), 1);
  // A refused showing would log this text, so its absence proves that the second ad was not even
  // tried.
  EXPECT_EQ(CountLog("Failed to present"), 0);
}

TEST_F(AdmobOpenAdsTest, EveryStepOfTheAdsLifeIsLogged) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  Background();
  Foreground();
  network->CloseFullScreen();
  Frames(3);
  const std::vector<std::string> expected = {"App State is Background",
                                             "App State is Foreground",
                                             "Displayed app open ad",
                                             "Recorded ad impression",
                                             "Received paid event. (currency: USD, value: 1500",
                                             "Closed app open ad"};
  std::vector<std::string> logged;
  // The log is the outer loop, so the matches keep the order in which they were written, and a
  // step logged twice would break the comparison.
  for (const auto& line : engine::Log::Captured())
    for (const auto& text : expected)
      if (line.text == text) logged.push_back(line.text);
  EXPECT_EQ(logged, expected);
  EXPECT_FALSE(manager->openAds()->showing());
  EXPECT_EQ(OpenRequests(), 2u) << "a new ad after the close";
}

TEST_F(AdmobOpenAdsTest, AFailedShowingIsLoggedAndTheAdReplaced) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  AdManager::ShowInterstialAd(false, 0);  // the screen is taken
  Background();
  Foreground();
  EXPECT_EQ(CountLog("Failed to present the ad (reason: Another full-screen ad is on screen)"), 1);
  // The failed ad is given up at once. Its replacement is still loading here and becomes available
  // within the next three frames.
  EXPECT_FALSE(manager->openAds()->available());
  Frames(3);
  EXPECT_EQ(OpenRequests(), 2u);
  EXPECT_TRUE(manager->openAds()->available());
}

TEST_F(AdmobOpenAdsTest, TheAppOpenRequestFollowsTheTargetedAdsChoice) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.targetedAdsOn = 0}));
  EXPECT_EQ(RequestsOf(AdFormat::AppOpen).at(0).extras.at("npa"), "1");
}

TEST_F(AdmobOpenAdsTest, WithAppOpenAdsOffNothingListensLoadsOrLogs) {
  // LoadInitialised still requires ads to be enabled, so the SDK starts even with these two
  // formats switched off.
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.configure = [](AdManager& m) {
    m.openAdsEnabled = false;
    m.bannerAdsEnabled = false;
  }}));
  Background();
  Foreground();
  EXPECT_EQ(OpenRequests(), 0u);
  EXPECT_EQ(CountLog("App State is"), 0);
  EXPECT_FALSE(ads::sdk::AppStateNotifier::HasSubscribers());
}

TEST_F(AdmobOpenAdsTest, AppOpenAdsWorkWithoutTheBanner) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised({.configure = [](AdManager& m) { m.bannerAdsEnabled = false; }}));
  Background();
  Foreground();
  EXPECT_EQ(network->showing(), AdFormat::AppOpen);
}

TEST_F(AdmobOpenAdsTest, TheAppNeverShowsAnAppOpenAdAtStartUp) {
  ASSERT_NO_FATAL_FAILURE(LoadInitialised());
  // The ad is loaded and fresh, but without a change of focus no Foreground arrives to show it.
  Seconds(2);
  EXPECT_FALSE(network->showing());
  EXPECT_TRUE(manager->openAds()->available());
}

}  // namespace
