// End to end: a first run of the real binary, headless, with the simulated network's shipped
// settings: the consent panel shows, nothing is requested until its button is tapped, the log
// then shows a request of every format, and the test banner sits under the grid without covering it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"

namespace {

using nlohmann::json;

// The dumped object at `path` among `objects` (and their children), or none.
std::optional<json> FindDumped(const json& objects, const std::string& path) {
  for (const auto& object : objects) {
    if (object.value("path", "") == path) return object;
    if (object.contains("children"))
      if (auto found = FindDumped(object["children"], path)) return found;
  }
  return std::nullopt;
}

TEST(AdsEndToEndTest, AFirstRunAsksForConsentThenRequestsAdsAndShowsTheBannerUnderTheGrid) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  std::ofstream(dir / "first-run.txt") << "wait 0.3\n"
                                          "expect \"Your privacy\"\n"
                                          "expect \"Personalised ads\"\n"
                                          "tap \"Continue\"\n"
                                          "wait 1.5\n"
                                          "expect-not \"Your privacy\"\n"
                                          "expect \"Test ad\"\n"
                                          "dump scene.json\n"
                                          "quit\n";
  const auto run = e2e::Run(dir, "--headless --seed 1 --log-level debug --data-dir data --script first-run.txt");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto tapped = run.output.find("script: line 4: tap \"Continue\"");
  ASSERT_NE(tapped, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Ad network:"), run.output.find("Ad network: starting")) << run.output;
  EXPECT_GT(run.output.find("Ad network: starting"), tapped) << "the network started before consent";
  for (const char* format : {"banner", "interstitial", "rewarded", "appOpen"}) {
    SCOPED_TRACE(format);
    const auto request =
        run.output.find(std::string("Ad network: ") + format + " request for unit soundboard-android-");
    EXPECT_NE(request, std::string::npos) << run.output;
    EXPECT_GT(request, tapped);
  }

  const json dump = json::parse(std::ifstream(dir / "scene.json"));
  const auto viewport = FindDumped(dump["objects"], "MainUI/Viewport");
  const auto banner = FindDumped(dump["kept"], "TestAds/TestBanner");
  ASSERT_TRUE(viewport && banner) << dump.dump().substr(0, 400);
  const float viewportBottom = (*viewport)["rect"][1].get<float>() + (*viewport)["rect"][3].get<float>();
  const float bannerTop = (*banner)["rect"][1].get<float>();
  EXPECT_GE(bannerTop, viewportBottom) << "the banner covers the grid";
  EXPECT_FLOAT_EQ(bannerTop + (*banner)["rect"][3].get<float>(), 1920.0f) << "the banner is not on the bottom edge";
}

}  // namespace
