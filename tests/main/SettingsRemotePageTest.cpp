// The phone remote's switch over the run's remote page: the choice starts and stops the page and
// is kept as "remotePage"."enabled" beside the entry's other fields; a page that cannot listen
// keeps the choice and says why; a choice from the settings file starts the page at once; the
// page's own changes reach the panel's listener.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "main/Settings.h"
#include "main/SettingsRemotePage.h"
#include "support/TempDir.h"

namespace {

// The run's remote page as far as the switch uses it.
struct FakePage {
  struct Address {
    std::string host;
    int port = 0;
  };
  std::optional<std::string> refuse;  // why Enable fails, when it does
  bool listening = false;
  int enables = 0;
  std::function<void()> onChanged;

  bool Enable(std::optional<Address> bindTo, std::string* why) {
    ++enables;
    EXPECT_FALSE(bindTo);  // where it listens is the run's choice, not the switch's
    if (refuse) {
      *why = *refuse;
      return false;
    }
    listening = true;
    if (onChanged) onChanged();
    return true;
  }
  void Disable() {
    listening = false;
    if (onChanged) onChanged();
  }
  bool enabled() const { return listening; }
  std::string Url() const { return listening ? "http://10.1.2.3:8787/?t=0123" : ""; }
  void NewToken() {
    if (onChanged) onChanged();
  }
};

nlohmann::json Read(const std::filesystem::path& file) { return nlohmann::json::parse(std::ifstream(file)); }

TEST(SettingsRemotePageTest, TheSwitchStartsStopsAndIsRememberedBesideTheEntrysOtherFields) {
  const testsupport::TempDir dir;
  const auto file = dir.path() / "settings.json";
  std::ofstream(file) << R"({"remotePage": {"port": 8787, "address": "10.1.2.3"}, "micLevelDb": 3})";
  FakePage page;
  soundboard::SettingsRemotePage<FakePage> remote(page, file, soundboard::LoadSettings(file).remotePageEnabled);
  int changes = 0;
  remote.SetOnChanged([&] { ++changes; });
  EXPECT_FALSE(remote.chosen());
  EXPECT_EQ(page.enables, 0);

  remote.Choose(true);
  EXPECT_TRUE(page.listening);
  EXPECT_EQ(remote.Url(), "http://10.1.2.3:8787/?t=0123");
  EXPECT_EQ(remote.problem(), "");
  EXPECT_EQ(Read(file), nlohmann::json::parse(
                            R"({"remotePage": {"port": 8787, "address": "10.1.2.3", "enabled": true}, "micLevelDb": 3,
                                "hotkeys": {}})"));
  EXPECT_TRUE(soundboard::LoadSettings(file).remotePageEnabled);

  remote.NewToken();
  remote.Choose(false);
  EXPECT_FALSE(page.listening);
  EXPECT_EQ(remote.Url(), "");
  EXPECT_FALSE(soundboard::LoadSettings(file).remotePageEnabled);
  EXPECT_EQ(Read(file)["remotePage"]["port"], 8787);
  EXPECT_GE(changes, 5);  // on, the page's start, its new token, its stop, off
}

TEST(SettingsRemotePageTest, AChosenPageStartsAtOnceAndOneThatCannotListenSaysWhy) {
  const struct {
    std::optional<std::string> refuse;
    bool listening;
    std::string problem;
  } cases[] = {
      {std::nullopt, true, ""},
      {"", false, kNoReachableAddress},
      {"port 8787 is taken", false, "port 8787 is taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    FakePage page;
    page.refuse = c.refuse;
    soundboard::SettingsRemotePage<FakePage> remote(page, std::nullopt, true);
    EXPECT_EQ(page.enables, 1);
    EXPECT_TRUE(remote.chosen());
    EXPECT_EQ(page.listening, c.listening);
    EXPECT_EQ(remote.problem(), c.problem);
    EXPECT_EQ(remote.Url().empty(), !c.listening);
    remote.Choose(false);
    EXPECT_EQ(remote.problem(), "");
  }
}

}  // namespace
