// A script and the control commands on a board made from a big folder, whose grid makes only the
// rows in sight: every icon is still found by its name, scrolled into sight and played, and `list`
// names them all. And a script that searches a small board from the keyboard: the filter box takes
// spaces and digits, Return plays the first result, Ctrl+Space stops everything while typing, and
// a search finds and plays an icon of another tab without a change of tab. On a board of eight
// tabs, the arrows at the ends of the tab bar show while tabs lie beyond that end and bring the
// ones out of sight into it (the wheel over them still scrolls the bar), and the tab shown or
// focused is scrolled into view clear of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "control/BoardCommands.h"
#include "engine/input/Key.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "main/Script.h"
#include "main/ScriptRunner.h"
#include "sound/Tonwick.h"
#include "support/FolderBoardFixture.h"

namespace {

constexpr int kBigBoard = 5000;

class FolderBoardScriptTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    std::filesystem::remove_all(folder_);
    testsupport::MakeBigBoard(folder_, kBigBoard);
    StartBoard();
  }
  static std::size_t Playing() { return Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.size(); }
};

TEST_F(FolderBoardScriptTest, AScriptTapsIconsFarApartByNameAndByLabel) {
  struct Case {
    const char* target;
    const char* label;
  };
  const Case cases[] = {
      {"sound_4321.wav", "sound_4321"}, {"sound_17.wav", "sound_17"}, {"\"sound_5000\"", "sound_5000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string script = "wait 0.2\ntap " + std::string(c.target) + "\nexpect \"" + c.label + "\"\n";
    const auto outcome = soundboard::ScriptRunner(*rt, soundboard::ParseScript(script, "test.txt")).Run();
    EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
    EXPECT_EQ(Playing(), 1u);
  }
}

TEST_F(FolderBoardScriptTest, CommandsListAndPlayEveryIcon) {
  const auto list = control::RunBoardCommand({control::Verb::ListKeys, {}});
  ASSERT_EQ(list.fields.size(), static_cast<std::size_t>(kBigBoard));
  EXPECT_EQ(list.fields.back(), "sound_5000.wav");
  for (const char* name : {"sound_1.wav", "sound_2500.wav", "sound_4999.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control::RunBoardCommand({control::Verb::Play, name}).status, control::ReplyStatus::Ok);
  }
  EXPECT_EQ(Playing(), 3u);
}

class FolderSearchScriptTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "Drums");
    for (const char* name : {"air horn.wav", "sound 1.wav", "sound 2.wav", "sound 19.wav", "Drums/kick.wav"})
      testsupport::WriteTone(folder_ / name, testsupport::kWav, 0.05);
    StartBoard();
  }
  soundboard::ScriptOutcome Run(const std::string& script) {
    return soundboard::ScriptRunner(*rt, soundboard::ParseScript(script, "test.txt")).Run();
  }
  static std::size_t Playing() { return Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.size(); }
  static bool Spinning(const char* icon) { return Find(icon)->GetComponent<ButtonSoundEffect>()->spinning(); }
  static const std::string& CurrentTab() { return Child("TabBar")->GetComponent<BoardTabs>()->currentTab(); }
};

TEST_F(FolderSearchScriptTest, TypedSpacesAndDigitsFindTheirIcons) {
  struct Case {
    const char* typed;
    Grid shown;
  };
  const Case cases[] = {{"air h", {{"air horn.wav"}}},
                        {"sound 19", {{"sound 19.wav"}}},
                        {"sound 1", {{"sound 1.wav", "sound 19.wav"}}},
                        {"d 2", {{"sound 2.wav"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string script = "wait 0.2\ntype \"" + std::string(c.typed) + "\"\nexpect \"" + c.typed + "\"\n";
    const auto typed = Run(script);
    EXPECT_EQ(typed.status, soundboard::ScriptStatus::Finished) << typed.message;
    EXPECT_EQ(Shown(), c.shown);
    std::string clear;
    for (std::size_t i = 0; i < std::string_view(c.typed).size(); ++i) clear += "key backspace\n";
    ASSERT_EQ(Run(clear).status, soundboard::ScriptStatus::Finished);
    EXPECT_EQ(Shown().size(), 2u) << "the whole tab again, in rows";
  }
}

TEST_F(FolderSearchScriptTest, SpaceWhileTypingStopsNothingReturnPlaysCtrlSpaceStops) {
  const int loop =
      Vintrel::Tonwick::Tonwick::PlaySFX(Find("air horn.wav")->GetComponent<ButtonSoundEffect>()->audioClipToPlay,
                                         Vintrel::Tonwick::Tonwick::LoopAudio::On);
  auto outcome = Run("wait 0.2\ntype \"sound\"\nkey space\ntype \" 1\"\nexpect \"sound 19\"\n");
  EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
  EXPECT_TRUE(Vintrel::Tonwick::Tonwick::IsSFXPlaying(loop)) << "Space while typing";

  outcome = Run("key return\n");
  EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
  EXPECT_TRUE(Spinning("sound 1.wav")) << "the first result";
  EXPECT_EQ(Playing(), 2u);

  outcome = Run("key ctrl+space\nexpect \"sound 19\"\n");
  EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
  EXPECT_FALSE(Vintrel::Tonwick::Tonwick::IsSFXPlaying(loop));
  EXPECT_EQ(Playing(), 0u);
}

TEST_F(FolderSearchScriptTest, ASearchOnOneTabFindsAndPlaysAnIconOfAnother) {
  ASSERT_EQ(CurrentTab(), "");
  const auto outcome = Run("wait 0.2\ntype \"kick\"\nexpect \"kick \u00b7 Drums\"\nkey return\n");
  EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
  EXPECT_EQ(Playing(), 1u);
  EXPECT_TRUE(Spinning("Drums|kick.wav"));
  EXPECT_EQ(CurrentTab(), "") << "no change of tab";
  ASSERT_EQ(Run("key backspace\nkey backspace\nkey backspace\nkey backspace\n").status,
            soundboard::ScriptStatus::Finished);
  EXPECT_EQ(Shown(), (Grid{{"air horn.wav", "sound 1.wav", "sound 2.wav"}, {"sound 19.wav"}}));
}

}  // namespace

namespace {

// Eight tabs, wider together than the bar: "Tab 1" to "Tab 8", one sound each.
class FolderTabsScriptTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    std::filesystem::remove_all(folder_);
    for (int i = 1; i <= 8; ++i) {
      const auto tab = folder_ / ("Tab " + std::to_string(i));
      std::filesystem::create_directories(tab);
      testsupport::WriteTone(tab / "x.wav", testsupport::kWav, 0.05);
    }
    StartBoard();
  }
  soundboard::ScriptOutcome Run(const std::string& script) {
    return soundboard::ScriptRunner(*rt, soundboard::ParseScript(script, "test.txt")).Run();
  }
  static BoardTabs* Tabs() { return Child("TabBar")->GetComponent<BoardTabs>(); }
  static bool Shows(const char* arrow) {
    const auto* shown = Child(std::string("TabBar/") + arrow);
    return shown && shown->activeSelf();
  }
  // How far the tab bar is scrolled, 0 .. 1.
  static float BarScrolled() {
    return Child("TabBar")->GetComponent<engine::ScrollRect>()->horizontalNormalizedPosition();
  }
};

TEST_F(FolderTabsScriptTest, TheArrowsShowWhereTabsAreOutOfSightAndBringThemIntoIt) {
  struct Case {
    const char* taps;   // arrows tapped from the left end, in order
    int wheel;          // then wheel notches over the right arrow (negative: on to the right)
    bool left, right;   // the arrows shown then
    bool fifthInSight;  // a tap on "Tab 5" shows it
  };
  const Case cases[] = {
      {"", 0, false, true, false},    {"›", 0, true, true, true},      {"››", 0, true, false, false},
      {"››‹", 0, true, true, true},   {"››‹‹", 0, false, true, false}, {"", -2, true, true, false},
      {"››", 40, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.taps) + " wheel " + std::to_string(c.wheel));
    Tabs()->ShowTab("Tab 1");
    Frames(3);
    ASSERT_EQ(BarScrolled(), 0.0f) << "the first tab shown: the bar at its left end";
    std::string script = "wait 0.1\n";
    for (std::string_view taps = c.taps; !taps.empty(); taps.remove_prefix(3))
      script += "tap \"" + std::string(taps.substr(0, 3)) + "\"\n";
    const auto tapped = Run(script);
    ASSERT_EQ(tapped.status, soundboard::ScriptStatus::Finished) << tapped.message;
    // The wheel over an arrow scrolls the bar too.
    for (int notch = 0; notch != c.wheel; notch += c.wheel > 0 ? 1 : -1) {
      rt->input().MovePointer(engine::RectTransform::RectOf(*Child("TabBar/TabArrowRight")).center());
      rt->input().Wheel(c.wheel > 0 ? 1 : -1);
      Frame();
    }
    Frames(2);
    EXPECT_EQ(Shows("TabArrowLeft"), c.left);
    EXPECT_EQ(Shows("TabArrowRight"), c.right);
    // Out of sight it is no target; cut off at an end, a tap at its centre misses it.
    Run("tap \"Tab 5\"\nwait 0.1\n");
    EXPECT_EQ(Tabs()->currentTab(), c.fifthInSight ? "Tab 5" : "Tab 1");
  }
}

TEST_F(FolderTabsScriptTest, TheTabShownOrFocusedIsScrolledClearOfTheArrows) {
  using engine::Key;
  struct Case {
    const char* what;
    float scrollFirst;  // the bar's scroll before, 0 .. 1; -1 leaves it
    std::vector<Key> keys;
    const char* show;   // a tab shown as a tap or Return shows it; null for none
    std::size_t clear;  // the tab button then whole in sight, clear of the arrows shown
  };
  const std::vector<Key> right(4, Key::Right);
  // In turn: the focus is on the grid at first; three Tabs bring it to the tab shown.
  const Case cases[] = {
      {"the focus moved onto the tab cut off at the right end",
       0,
       {Key::Tab, Key::Tab, Key::Tab, Key::Right, Key::Right, Key::Right},
       nullptr,
       3},
      {"the focus moved on to the last tab", -1, right, nullptr, 7},
      {"the focus moved back to the first from the right end", 1, std::vector<Key>(7, Key::Left), nullptr, 0},
      {"a tab shown from the left end", 0, {}, "Tab 6", 5},
      {"a tab shown from the right end", 1, {}, "Tab 2", 1},
  };
  auto* scroll = Child("TabBar")->GetComponent<engine::ScrollRect>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.scrollFirst >= 0) scroll->SetHorizontalNormalizedPosition(c.scrollFirst);
    Frames(2);
    for (const Key key : c.keys) {
      rt->input().TapKey(key);
      Frames(2);
    }
    if (c.show) Tabs()->ShowTab(c.show);
    Frames(3);
    const auto tab = engine::RectTransform::RectOf(*Child("TabBar/Tabs")->children().at(c.clear));
    auto view = engine::RectTransform::RectOf(*Child("TabBar"));
    if (Shows("TabArrowLeft"))
      view = {view.x + BoardTabs::kArrowWidth, view.y, view.width - BoardTabs::kArrowWidth, view.height};
    if (Shows("TabArrowRight")) view.width -= BoardTabs::kArrowWidth;
    EXPECT_GE(tab.x, view.x - 0.5f);
    EXPECT_LE(tab.x + tab.width, view.x + view.width + 0.5f);
  }
}

}  // namespace
