// Reading the simulated network's settings: the shipped file, defaults, and errors that name the key.
#include <gtest/gtest.h>

#include "ads/sdk/NetworkSettings.h"

namespace {

using namespace ads::sdk;

// Reads the simulated network's settings from a file with Load and from text with Parse, then
// checks the resulting values, the defaults for keys left out and the errors for bad input. The
// second argument of Parse is the name that error messages repeat, so no such file has to exist.
// No engine is needed.
TEST(NetworkSettingsTest, TheShippedSettingsRead) {
  const auto settings = NetworkSettings::Load(std::string(SOUNDBOARD_RESOURCE_DIR) + "/ads/network.json");
  EXPECT_GT(settings.headlessCloseSeconds, settings.rewardSeconds) << "a headless run would close before the reward";
  for (const auto& format : settings.formats) EXPECT_FALSE(format.error.empty());
}

TEST(NetworkSettingsTest, FillLatencyAndErrorPerFormat) {
  const auto s = NetworkSettings::Parse(R"({"formats": {
      "banner": {"fill": "always", "latency": 0.25},
      "interstitial": {"fill": "never", "error": "Out of ads"},
      "rewarded": {"fill": 0.3}},
    "paid": {"currency": "EUR", "value": 42}})",
                                        "t.json");
  // The words "always" and "never" are stored as the probabilities 1 and 0, while a number such as
  // 0.3 is kept as it is.
  EXPECT_EQ(s[AdFormat::Banner].fill, 1.0);
  EXPECT_EQ(s[AdFormat::Banner].latency, 0.25);
  EXPECT_EQ(s[AdFormat::Interstitial].fill, 0.0);
  EXPECT_EQ(s[AdFormat::Interstitial].error, "Out of ads");
  EXPECT_EQ(s[AdFormat::Rewarded].fill, 0.3);
  EXPECT_EQ(s[AdFormat::AppOpen].fill, 1.0) << "a format left out keeps the default";
  EXPECT_EQ(s.paid.currencyCode, "EUR");
  EXPECT_EQ(s.paid.value, 42);
}

TEST(NetworkSettingsTest, AWrongValueNamesTheFileAndTheKey) {
  struct BadCase {
    const char* text;
    const char* key;
  };
  // Keys are given as dotted paths with their quotes, so the top-level "fill" cannot be mistaken
  // for "formats.banner.fill". Unknown keys are errors too, not ignored. The last three texts have
  // no key to name: one is not an object, one is cut short, and 1e999 is too large for a double.
  const BadCase cases[] = {
      {R"({"formats": {"banner": {"fill": 1.5}}})", "\"formats.banner.fill\""},
      {R"({"formats": {"banner": {"fill": "sometimes"}}})", "\"formats.banner.fill\""},
      {R"({"formats": {"video": {}}})", "\"formats.video\""},
      {R"({"formats": {"rewarded": {"latency": -1}}})", "\"formats.rewarded.latency\""},
      {R"({"formats": {"appOpen": {"eror": "x"}}})", "\"formats.appOpen.eror\""},
      {R"({"headlessCloseSeconds": "5"})", "\"headlessCloseSeconds\""},
      {R"({"paid": {"currency": "USD", "value": 1.5}})", "\"paid\""},
      {R"({"fill": 1})", "\"fill\""},
      {R"([1, 2])", "expected a JSON object"},
      {R"({"formats": )", "not valid JSON"},
      {R"({"rewardSeconds": 1e999})", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      NetworkSettings::Parse(c.text, "bad.json");
      // Reached only if Parse did not throw. The failure is recorded and the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const NetworkSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(NetworkSettings::Load("/no/such/network.json"), NetworkSettingsError);
}

// Differs from the defaults, under which a format left out of the file is filled with probability
// 1.
TEST(NetworkSettingsTest, NoneFillsNothing) {
  for (const auto& format : NetworkSettings::None().formats) EXPECT_EQ(format.fill, 0.0);
}

}  // namespace
