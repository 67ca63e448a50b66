// Hotkey chords as the settings file writes them (and as the desktop portal's triggers write them),
// the bindings read from it, and which desktops can have global hotkeys at all, and how.
#include <gtest/gtest.h>

#include "control/GlobalHotkeys.h"
#include "control/portal/PortalShortcuts.h"

using control::HotkeyChord;
using control::HotkeySystem;
using engine::Key;

namespace {

TEST(GlobalHotkeys, ChordsReadInAnyCaseAndAreNamedOneWay) {
  const struct {
    const char* text;
    std::optional<HotkeyChord> chord;
    const char* name;
  } cases[] = {
      {"F9", HotkeyChord{0, Key::F9}, "F9"},
      {"f9", HotkeyChord{0, Key::F9}, "F9"},
      {"ctrl+alt+b", HotkeyChord{control::kCtrl | control::kAlt, Key::B}, "Ctrl+Alt+B"},
      {"Super+Shift+Num1", HotkeyChord{control::kSuper | control::kShift, Key::Num1}, "Shift+Super+Num1"},
      {"Ctrl+Ctrl+A", std::nullopt, ""},
      {"Hyper+A", std::nullopt, ""},
      {"Ctrl+", std::nullopt, ""},
      {"Ctrl", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"F13", std::nullopt, ""},
      {"+A", std::nullopt, ""},
  };
  // Modifiers are named in a fixed order whatever order they were typed in: "Super+Shift+Num1"
  // comes back as "Shift+Super+Num1". A repeated modifier, an unknown one, a missing key and a key
  // outside the known set all give no chord, rather than a chord made of the parts that could be
  // read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto chord = control::ParseChord(c.text);
    EXPECT_EQ(chord, c.chord);
    if (chord) {
      EXPECT_EQ(control::ChordName(*chord), c.name);
      // The name must read back as the same chord, or a chord saved under its name would change
      // when it is next loaded.
      EXPECT_EQ(control::ParseChord(control::ChordName(*chord)), chord);
    }
  }
}

TEST(GlobalHotkeys, BindingsLeaveOutBadAndTakenChordsAndSayWhy) {
  std::vector<std::string> problems;
  // The whole chord is compared, after reading: "f5" gives F5 to airhorn, so boing's "F5" is
  // taken, while drum's Ctrl+F5 is another chord and stays. Meta is not a modifier name here, so
  // coin is left out too. One bad entry does not cost the others theirs.
  const auto bindings =
      control::BindingsFrom({{"airhorn", "f5"}, {"boing", "F5"}, {"coin", "Meta+Q"}, {"drum", "Ctrl+F5"}}, &problems);
  EXPECT_EQ(bindings,
            (std::vector<control::HotkeyBinding>{{"airhorn", {0, Key::F5}}, {"drum", {control::kCtrl, Key::F5}}}));
  // Fatal, since the lines below index into the list.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("boing"), std::string::npos);
  // A clash names the icon that holds the chord as well as the one that lost it.
  EXPECT_NE(problems[0].find("airhorn"), std::string::npos);
  EXPECT_NE(problems[1].find("Meta+Q"), std::string::npos);
}

TEST(GlobalHotkeys, OnlyAnX11WindowGrabsAndWaylandIsToldSo) {
  const struct {
    const char* driver;
    bool waylandDisplay;
    HotkeySystem system;
  } cases[] = {
      {"x11", false, HotkeySystem::X11},
      {"x11", true, HotkeySystem::X11},  // XWayland: the grabs work for X11 windows
      {"wayland", true, HotkeySystem::Wayland},
      {"wayland", false, HotkeySystem::Wayland},
      {"offscreen", true, HotkeySystem::Wayland},
      {"offscreen", false, HotkeySystem::None},
      {"", false, HotkeySystem::None},
  };
  // The window's driver decides first: "x11" grabs even with a Wayland display about, and
  // "wayland" needs no display flag. For "offscreen" the flag decides, giving Wayland with it and
  // None without.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " " << c.waylandDisplay);
    EXPECT_EQ(control::ChooseHotkeySystem(c.driver, c.waylandDisplay), c.system);
  }
  EXPECT_NE(control::WaylandHotkeyNote("boing").find("soundboard play boing"), std::string::npos);
}

// A window whose session bus has the portal's shortcuts uses them, on X11 as on Wayland; without a
// window nothing does.
TEST(GlobalHotkeys, ThePortalsShortcutsAreUsedWhereverAWindowHasThem) {
  // An offered portal goes before both X11 grabs and the Wayland note. Without the offer the
  // choice falls back to what the driver gives, and an empty driver stays None even when the
  // portal is there.
  const struct {
    const char* driver;
    bool waylandDisplay;
    control::PortalOffer portal;
    HotkeySystem system;
  } cases[] = {
      {"x11", false, control::PortalOffer::GlobalShortcuts, HotkeySystem::Portal},
      {"x11", true, control::PortalOffer::GlobalShortcuts, HotkeySystem::Portal},
      {"wayland", true, control::PortalOffer::GlobalShortcuts, HotkeySystem::Portal},
      {"wayland", true, control::PortalOffer::None, HotkeySystem::Wayland},
      {"x11", false, control::PortalOffer::None, HotkeySystem::X11},
      {"", false, control::PortalOffer::GlobalShortcuts, HotkeySystem::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " " << c.waylandDisplay << " " << static_cast<int>(c.portal));
    EXPECT_EQ(control::ChooseHotkeySystem(c.driver, c.waylandDisplay, c.portal), c.system);
  }
}

// The portal's triggers: its modifier names in a fixed order, then the key's keysym name.
TEST(GlobalHotkeys, ChordsBecomeThePortalsTriggers) {
  const struct {
    const char* chord;
    const char* trigger;
  } cases[] = {
      {"F9", "F9"},
      {"Ctrl+Alt+B", "CTRL+ALT+b"},
      {"super+shift+7", "SHIFT+LOGO+7"},
      {"Ctrl+Space", "CTRL+space"},
      {"Alt+PageUp", "ALT+Page_Up"},
      {"Ctrl+Backspace", "CTRL+BackSpace"},
  };
  // Traced for "super+shift+7": Super is written LOGO, and SHIFT goes before it whatever the order
  // typed, which gives "SHIFT+LOGO+7". A letter goes in lower case, so B becomes "b", while F9
  // keeps its capital.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord);
    const auto chord = control::ParseChord(c.chord);
    // The chord is dereferenced next, so a text that does not parse ends the test here.
    ASSERT_TRUE(chord);
    EXPECT_EQ(control::PortalTrigger(*chord), c.trigger);
  }
}

}  // namespace
