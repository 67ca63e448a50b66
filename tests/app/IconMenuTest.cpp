// The icon menu on the built-in board: a right-click opens it beside the icon and taps nothing, its
// rows do what they say (the re-tap mode, the volume, the label, Stop, the favourite, the hotkey
// through its hook), it is driven from the keyboard, it owns every key while open, and a click
// outside closes it and does nothing else.
#include <gtest/gtest.h>

#include <functional>

#include "app/BoardGrid.h"
#include "app/ButtonSoundEffect.h"
#include "app/IconHotkeys.h"
#include "app/IconMenu.h"
#include "app/IconSettings.h"
#include "app/MenuState.h"
#include "engine/ui/Text.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"
#include "support/FolderBoardFixture.h"

using engine::Key;
using Vintrel::Tonwick::Tonwick;

namespace {

// Each test starts on the built-in board with the menu closed. Steps go in as pointer and key
// input, and results are read from the menu's drawn text, from IconSettings, and from the sounds
// and favourites the board holds.
class IconMenuTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("soundboard");
    // These frames let the grid settle, since clicks are aimed at the icons' positions on screen.
    Seconds(0.2);
  }

 public:  // for the tables' steps
  IconMenu* Menu() { return Find("MainUI")->GetComponent<IconMenu>(); }
  // Only the rows now in the grid are searched. Look the icon up again after anything that
  // rebuilds the grid instead of keeping the pointer.
  engine::SceneObject* Icon(const std::string& name) {
    for (const auto& row : Find("MainUI")->transform().Find("Viewport/Content")->gameObject().children())
      for (const auto& icon : row->children())
        if (icon->name() == name) return icon.get();
    return nullptr;
  }
  void RightClick(engine::Vector2 where) {
    rt->input().PressSecondary(where);
    Frame();
    rt->input().ReleaseSecondary();
    Frame();
  }
  void Click(engine::Vector2 where) {
    rt->input().PressPrimary(where);
    Frame();
    rt->input().ReleasePrimary();
    Frame();
  }
  // Two frames per key let its press and its release both be handled before the next key starts.
  void Keys(std::initializer_list<Key> keys) {
    for (const Key key : keys) {
      rt->input().TapKey(key);
      Frames(2);
    }
  }
  // The menu's row or choice whose label reads `text`, or null.
  engine::SceneObject* Row(const std::string& text) {
    if (!Menu()->panel()) return nullptr;
    // The search covers the panel's direct children by their Label, not their Value. The title has
    // a Label too, so text equal to the icon's name finds the title.
    for (const auto& row : Menu()->panel()->children())
      if (auto* label = row->transform().Find("Label"))
        if (label->gameObject().GetComponent<engine::Text>()->text == text) return row.get();
    return nullptr;
  }
  // A missing row and a row without a value both read as an empty string, so check Row() where the
  // difference matters.
  std::string ValueOf(const std::string& text) {
    auto* row = Row(text);
    auto* value = row ? row->transform().Find("Value") : nullptr;
    return value ? value->gameObject().GetComponent<engine::Text>()->text : "";
  }
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void ClickRow(const std::string& text) {
    auto* row = Row(text);
    ASSERT_NE(row, nullptr) << text;
    Click(CentreOf(row));
  }
  // The menu must be open, as the panel is used without a check.
  std::string Title() {
    return Menu()->panel()->transform().Find("Title/Label")->gameObject().GetComponent<engine::Text>()->text;
  }
  std::size_t Sounds() { return Tonwick::Instance()->sfxObjects.size(); }
  engine::Rect RectOf(const char* path) {
    return Find("MainUI")->transform().Find(path)->gameObject().GetComponent<engine::RectTransform>()->worldRect();
  }
  const IconSetting& Boing() { return IconSettings::Current().Of("boing"); }
  void OpenBoing() {
    RightClick(CentreOf(Icon("boing")));
    ASSERT_TRUE(Menu()->isOpen());
  }
};

TEST_F(IconMenuTest, ARightClickOpensTheMenuBesideTheIconInsideTheScreenAndTapsNothing) {
  const engine::Rect screen = engine::RectTransform::ScreenRect();
  // The banner's strip under the grid is an ad's, drawn over the board.
  const engine::Rect grid = RectOf("Viewport");
  // One of each column, and two low on the screen.
  for (const char* name : {"airhorn", "boing", "laser", "siren", "gong"}) {
    SCOPED_TRACE(name);
    auto* icon = Icon(name);
    RightClick(CentreOf(icon));
    ASSERT_TRUE(Menu()->isOpen());
    EXPECT_EQ(Menu()->icon(), name);
    EXPECT_TRUE(OurMenuOpen());
    const engine::Rect panel = Menu()->panel()->GetComponent<engine::RectTransform>()->worldRect();
    const engine::Rect at = icon->GetComponent<engine::RectTransform>()->worldRect();
    EXPECT_GE(panel.x, screen.x);
    EXPECT_GE(panel.y, screen.y);
    EXPECT_LE(panel.x + panel.width, screen.x + screen.width);
    // The lower limit is whichever ends first, the screen or the grid, which keeps the menu off
    // the banner's strip.
    EXPECT_LE(panel.y + panel.height, std::min(screen.y + screen.height, grid.y + grid.height));
    // Two rectangles overlap only if their spans cross on both axes. The comparisons are strict,
    // so touching is allowed: a panel from x 100 to 150 does not overlap an icon that starts at
    // 150.
    const bool overlaps = panel.x < at.x + at.width && at.x < panel.x + panel.width && panel.y < at.y + at.height &&
                          at.y < panel.y + panel.height;
    EXPECT_FALSE(overlaps) << "the menu covers its icon";
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_FALSE(icon->GetComponent<ButtonSoundEffect>()->spinning());
    // A press time of -1 means that no press is being timed. A timer started by the right button
    // could later count as a hold and make a favourite.
    EXPECT_EQ(icon->GetComponent<ButtonSoundEffect>()->pressTime(), -1.0f) << "the right button started a press";
    Keys({Key::Escape});
    EXPECT_FALSE(Menu()->isOpen());
    EXPECT_FALSE(OurMenuOpen());
    // Escape must be used up by the menu and not reach the board as well.
    EXPECT_FALSE(rt->engine().quitRequested()) << "Escape closing the menu quit the app";
  }
  // The press timers are as a person left them: a quick tap is a tap, not a hold's favourite.
  Seconds(1.5);
  Click(CentreOf(Icon("boing")));
  EXPECT_EQ(Sounds(), 1u);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
}

TEST_F(IconMenuTest, TheTitleNamesTheIconAndTheRowsShowItsSettings) {
  // Both values differ from the defaults, so the rows cannot pass by showing those.
  IconSettings::Current().SetVolumeDb("boing", -6);
  IconSettings::Current().SetMode("boing", RetapMode::Loop);
  OpenBoing();
  EXPECT_EQ(Title(), "Boing");
  EXPECT_EQ(ValueOf("When tapped again"), "Loop");
  // The sign is the minus character U+2212, not a hyphen, so text looked up in the menu has to be
  // written with it.
  EXPECT_EQ(ValueOf("Volume"), "\u22126 dB");
  EXPECT_EQ(ValueOf("Hotkey\u2026"), "not in this run") << "a run without hotkeys offers none";
  EXPECT_NE(Row("Add to favourites"), nullptr);
  // The row to clear a hotkey is there only when the icon has one.
  EXPECT_EQ(Row("Clear hotkey"), nullptr);
}

// Each way to a value lands in the icon's settings, and the menu stays open while stepping.
TEST_F(IconMenuTest, ModeAndVolumeStepWithTheKeysAndAreChosenFromTheirLists) {
  // Mode and volume are both checked in each case, so a step that lands on the wrong row shows up
  // in the other value.
  struct StepCase {
    const char* what;
    std::function<void(IconMenuTest&)> steps;
    RetapMode mode;
    int volumeDb;
  };
  // The first Down selects the mode and the second the volume. Modes run Play over, Restart, Stop,
  // Loop, so two Rights give Stop. Volume moves by 3 dB: two Lefts give -6, and five Rights would
  // give 15 but stop at 12.
  const StepCase cases[] = {
      {"Right on the mode",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Right, Key::Right});
       },
       RetapMode::Stop, 0},
      {"Right then Left",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Right, Key::Right, Key::Left});
       },
       RetapMode::Restart, 0},
      {"the mode's list by keys",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Return, Key::Down, Key::Down, Key::Down, Key::Return});
       },
       RetapMode::Loop, 0},
      {"the mode's list by click",
       [](IconMenuTest& t) {
         t.ClickRow("When tapped again");
         t.ClickRow("Restart");
       },
       RetapMode::Restart, 0},
      {"Left on the volume",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Down, Key::Left, Key::Left});
       },
       RetapMode::PlayOver, -6},
      {"Right past the top",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Down, Key::Right, Key::Right, Key::Right, Key::Right, Key::Right});
       },
       RetapMode::PlayOver, 12},
      {"the volume's list",
       [](IconMenuTest& t) {
         t.Keys({Key::Down, Key::Down, Key::Return});
         t.ClickRow("\u221230 dB");
       },
       RetapMode::PlayOver, -30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading nothing puts the icons back to their defaults, so no case starts from the values of
    // the one before.
    IconSettings::Current().Load({}, nullptr);
    OpenBoing();
    c.steps(*this);
    EXPECT_EQ(Boing().mode, c.mode);
    EXPECT_EQ(Boing().volumeDb, c.volumeDb);
    EXPECT_TRUE(Menu()->isOpen());
    // Escape closes an open list before the menu, so two are enough whether or not a list is still
    // showing.
    Keys({Key::Escape, Key::Escape});
    EXPECT_FALSE(Menu()->isOpen());
  }
}

TEST_F(IconMenuTest, EscapeClosesTheListFirstThenTheMenu) {
  OpenBoing();
  Keys({Key::Down, Key::Return});
  // The mode in use is the row's Value, which Row() does not read. "Play over" is therefore found
  // only while the list of choices is open.
  ASSERT_NE(Row("Play over"), nullptr);
  Keys({Key::Escape});
  EXPECT_EQ(Row("Play over"), nullptr);
  EXPECT_TRUE(Menu()->isOpen());
  Keys({Key::Escape});
  EXPECT_FALSE(Menu()->isOpen());
  EXPECT_FALSE(rt->engine().quitRequested());
}

TEST_F(IconMenuTest, RenameTypesTheLabelInPlace) {
  // The text is typed after the present label, then the backspaces are pressed, then the end key.
  // No value in label means that the icon has no label of its own choosing.
  struct RenameCase {
    const char* typed;
    int backspaces;
    Key end;
    std::optional<std::string> label;
  };
  // For the last case "Boing" and "g" make "Boingg", and two backspaces leave "Boin". Five
  // backspaces with nothing typed empty the field.
  const RenameCase cases[] = {
      {"!", 0, Key::Return, "Boing!"},       {"", 5, Key::Return, std::nullopt},  // empty: its own label back
      {"1 x", 0, Key::Return, "Boing1 x"},                                        // digits and spaces are text here
      {"zzz", 0, Key::Escape, std::nullopt}, {"g", 2, Key::Return, "Boin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    IconSettings::Current().Load({}, nullptr);
    OpenBoing();
    ClickRow("Rename");
    // The bar at the end is the field's caret, not part of the label.
    ASSERT_NE(Row("Boing|"), nullptr) << "the row is a field with the label";
    rt->input().TypeText(c.typed);
    // The typed text is taken in this frame, before the backspaces, which would otherwise eat into
    // the old label.
    Frame();
    for (int i = 0; i < c.backspaces; ++i) Keys({Key::Backspace});
    Keys({c.end});
    EXPECT_EQ(Boing().label, c.label);
    EXPECT_EQ(Menu()->isOpen(), c.end == Key::Escape) << "Return ends the menu, Escape only the field";
    // After the Escape case the menu is still open, and this closes it before the next one.
    Keys({Key::Escape});
  }
  EXPECT_FALSE(Find("MainUI")->transform().Find("FilterBox")->gameObject().activeSelf()) << "typing reached the filter";
}

TEST_F(IconMenuTest, StopEndsOnlyThisIconsPlays) {
  Click(CentreOf(Icon("boing")));
  Click(CentreOf(Icon("laser")));
  // The default mode is Play over, so this second tap adds a sound: two of boing and one of laser.
  Click(CentreOf(Icon("boing")));
  ASSERT_EQ(Sounds(), 3u);
  // The clip is noted now, so that the one sound left at the end can be identified by what it
  // plays.
  const auto laser = Icon("laser")->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
  OpenBoing();
  ClickRow("Stop");
  EXPECT_FALSE(Menu()->isOpen());
  ASSERT_EQ(Sounds(), 1u);
  EXPECT_EQ(Tonwick::Instance()->_GetSFXByID(Tonwick::Instance()->sfxObjects.begin()->first)->clip, laser);
}

TEST_F(IconMenuTest, TheFavouriteRowTogglesAsAHoldDoes) {
  OpenBoing();
  Keys({Key::Up, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Return});
  EXPECT_FALSE(Menu()->isOpen());
  EXPECT_EQ(PanelIcons::favIcons.get(), std::vector<std::string>{"boing"});
  while (!Find("Bramble")->children().empty()) engine::Destroy(Find("Bramble")->children().back().get());
  // The loop above has cleared the pop-ups that the toggle opened, so the board is in front again
  // and the menu can open.
  Frame();
  OpenBoing();
  ClickRow("Remove from favourites");
  EXPECT_TRUE(PanelIcons::favIcons->empty());
}

// While open the menu owns the keys and the pointer: digits, Space and typing do nothing to the
// board, and a click outside closes the menu and taps nothing.
TEST_F(IconMenuTest, WhileOpenNothingElseTakesTheKeysOrTheClickOutside) {
  // A sound is left playing so that either slip would show: a digit would raise the count to 2,
  // and Space would bring it to 0.
  Click(CentreOf(Icon("laser")));
  ASSERT_EQ(Sounds(), 1u);
  OpenBoing();
  Keys({Key::Num1, Key::Space, Key::Tab});
  rt->input().TypeText("x");
  Frame();
  EXPECT_EQ(Sounds(), 1u) << "a digit played or Space stopped";
  EXPECT_FALSE(Find("MainUI")->transform().Find("FilterBox")->gameObject().activeSelf());
  EXPECT_TRUE(Menu()->isOpen());
  Click(CentreOf(Icon("tada")));
  EXPECT_FALSE(Menu()->isOpen());
  EXPECT_EQ(Sounds(), 1u) << "the click that closed the menu tapped an icon";
  // A right-click off the menu closes it too.
  OpenBoing();
  // This point near the screen's corner is off the menu and not on an icon, so no other menu opens
  // in its place.
  RightClick({5, 5});
  EXPECT_FALSE(Menu()->isOpen());
}

TEST_F(IconMenuTest, AHotkeyIsAskedForThroughTheHookWithTheHeldModifiers) {
  std::vector<std::string> asked;
  // The hook captures this variable by reference, so assigning to it later changes the hotkey that
  // the menu is told the icon has.
  std::string chord;
  auto& hook = IconHotkeys::Current();
  hook.chordOf = [&](const std::string&) { return chord; };
  // Each request is recorded as icon, chord and label with spaces between, which makes the calls
  // and their order easy to compare.
  hook.bind = [&](const std::string& icon, const std::string& c, const std::string& label) {
    asked.push_back(icon + " " + c + " " + label);
  };
  hook.clear = [&](const std::string& icon, const std::string&) { asked.push_back("clear " + icon); };
  OpenBoing();
  EXPECT_EQ(ValueOf("Hotkey\u2026"), "none");
  ClickRow("Hotkey\u2026");
  EXPECT_EQ(ValueOf("Hotkey\u2026"), "press the keys");
  Keys({Key::Escape});
  EXPECT_EQ(ValueOf("Hotkey\u2026"), "none") << "Escape cancels the wait";
  EXPECT_TRUE(Menu()->isOpen());
  ClickRow("Hotkey\u2026");
  // The modifiers are held for a frame of their own, and the chord is complete only when F6 joins
  // them.
  rt->input().PressKey(Key::Ctrl);
  rt->input().PressKey(Key::Shift);
  Frame();
  EXPECT_TRUE(Menu()->isOpen()) << "a modifier alone is no chord";
  rt->input().PressKey(Key::F6);
  Frame();
  // The keys are let go after the chord is taken, so none of them is still held when the menu
  // opens again.
  for (const Key key : {Key::F6, Key::Shift, Key::Ctrl}) rt->input().ReleaseKey(key);
  Frame();
  EXPECT_EQ(asked, std::vector<std::string>{"boing Ctrl+Shift+F6 Boing"});
  EXPECT_FALSE(Menu()->isOpen());

  // A chord the grab took from the window comes in through the hook while the menu waits.
  chord = "F6";
  OpenBoing();
  EXPECT_EQ(ValueOf("Hotkey\u2026"), "F6");
  // The menu refuses a chord unless its hotkey row is waiting, and the false result tells the
  // caller so.
  EXPECT_FALSE(hook.takeChord("F7")) << "taken while not waiting";
  ClickRow("Hotkey\u2026");
  // While the row waits, F7 is bound as if it had been pressed in the window, and the menu closes,
  // so it has to be opened again below.
  EXPECT_TRUE(hook.takeChord("F7"));
  OpenBoing();
  // The row is there because chordOf still answers "F6"; the recorded binds do not change that
  // variable.
  ClickRow("Clear hotkey");
  EXPECT_EQ(asked, (std::vector<std::string>{"boing Ctrl+Shift+F6 Boing", "boing F7 Boing", "clear boing"}));

  // Where keys cannot be grabbed the binder is asked at once, to say how to bind in the desktop.
  hook.takesChords = false;
  OpenBoing();
  ClickRow("Hotkey\u2026");
  EXPECT_FALSE(Menu()->isOpen());
  // The chord is empty here, which leaves two spaces between the icon and the label.
  EXPECT_EQ(asked.back(), "boing  Boing");
}

TEST_F(IconMenuTest, OpenIconMenuOpensAtTheIconOnlyWhileTheBoardIsInFront) {
  // The icon is named in the message, so no pointer position is involved.
  Find("MainUI")->SendMessage("OpenIconMenu", std::string("laser"));
  ASSERT_TRUE(Menu()->isOpen());
  EXPECT_EQ(Title(), "Laser");
  Keys({Key::Escape});
  // A name that no icon has leaves the menu closed.
  Find("MainUI")->SendMessage("OpenIconMenu", std::string("nosuch"));
  EXPECT_FALSE(Menu()->isOpen());
  Find("GameController")->GetComponent<GameController>()->OptionsSlideIn();
  // The options panel needs this time to slide in and cover the board.
  Seconds(1);
  Find("MainUI")->SendMessage("OpenIconMenu", std::string("laser"));
  EXPECT_FALSE(Menu()->isOpen()) << "opened under the options panel";
  RightClick(CentreOf(Icon("boing")));
  EXPECT_FALSE(Menu()->isOpen()) << "opened under the options panel";
}

// A folder board's icon is named by its file's label and keyed by its file, in the tab view and
// in the favourites view alike.
class FolderIconMenuTest : public FolderBoardFixture {
 protected:
  IconMenu* Menu() { return Find("MainUI")->GetComponent<IconMenu>(); }
  // The icon is looked up by its key through the running grid, so the same call works in the tab
  // view and in the favourites view.
  void RightClick(const std::string& key) {
    auto* icon = board::RunningBoardGrid()->MadeIcon(key);
    ASSERT_NE(icon, nullptr) << key;
    rt->input().PressSecondary(CentreOf(icon));
    Frame();
    rt->input().ReleaseSecondary();
    Frame();
  }
  std::string Title() {
    return Menu()->panel()->transform().Find("Title/Label")->gameObject().GetComponent<engine::Text>()->text;
  }
  void Keys(std::initializer_list<Key> keys) {
    for (const Key key : keys) {
      rt->input().TapKey(key);
      Frames(2);
    }
  }
};

TEST_F(FolderIconMenuTest, AFolderIconsMenuNamesItsLabelAndKeepsItsSettingsUnderItsKey) {
  StartBoard();
  RightClick("2 bell.wav");
  ASSERT_TRUE(Menu()->isOpen());
  EXPECT_EQ(Title(), "2 bell");
  // Two Downs reach the volume, and one Right raises it from 0 by a single step of 3 dB.
  Keys({Key::Down, Key::Down, Key::Right});
  EXPECT_EQ(IconSettings::Current().Of("2 bell.wav").volumeDb, 3);
  // The selection is still on the volume, and four more Downs bring it to the favourite.
  Keys({Key::Down, Key::Down, Key::Down, Key::Down, Key::Return});  // the favourite
  ASSERT_EQ(PanelIcons::favIcons.get(), std::vector<std::string>{"2 bell.wav"});
  while (!Find("Bramble")->children().empty()) engine::Destroy(Find("Bramble")->children().back().get());
  // The favourites view shows the icon under the same key, and the title must again be its label
  // without ".wav".
  Find("MainUI")->GetComponent<PanelIcons>()->DisplayFavIcons();
  Seconds(0.2);
  RightClick("2 bell.wav");
  ASSERT_TRUE(Menu()->isOpen()) << "no menu in the favourites view";
  EXPECT_EQ(Title(), "2 bell");
}

}  // namespace
