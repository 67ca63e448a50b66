// Binding hotkeys through the icon menu's hook: a chord is saved, grabbed and said; refused when
// another icon of the board has it, when it would take a typing key from other programs, or when
// the X server will not grab it (the old binding stays); cleared on request; on Wayland only the
// command to bind is shown. Pointing at an icon and pressing a key binds nothing any more. Only the
// board's own icons are grabbed. Through the portal the desktop's word is shown: the trigger it
// assigned, or that it did not bind.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "app/IconHotkeys.h"
#include "control/HotkeyBinder.h"

using control::HotkeyBinder;
using engine::Key;

namespace {

// Grabs everything it is given but the chords of `held`, which "another program" holds.
class FakeGrabs : public control::GlobalHotkeys {
 public:
  void Bind(std::vector<control::HotkeyBinding> bindings) override { bound.push_back(std::move(bindings)); }
  void BindThen(std::vector<control::HotkeyBinding> bindings, Answered answered) override {
    std::vector<control::HotkeyBinding> refused;
    for (const auto& binding : bindings)
      if (std::find(held.begin(), held.end(), binding.chord) != held.end()) refused.push_back(binding);
    Bind(std::move(bindings));
    answered(std::move(refused));
  }
  std::vector<std::vector<control::HotkeyBinding>> bound;
  std::vector<control::HotkeyChord> held;
};

class HotkeyBinderTest : public BoardFixture {
 protected:
  std::unique_ptr<HotkeyBinder> Binder(control::HotkeySystem system, HotkeyBinder::Hotkeys hotkeys = {}) {
    return std::make_unique<HotkeyBinder>(rt->engine(), system, std::move(hotkeys), &grabs,
                                          [this](const HotkeyBinder::Hotkeys& h) { saved.push_back(h); });
  }
  // What the menu does once a chord is pressed; the X server's answer comes in a frame's posts.
  void AskFor(const std::string& icon, const std::string& chord) {
    IconHotkeys::Current().bind(icon, chord, icon);
    Frame();
  }
  std::size_t PopUps() { return Find("Bramble")->children().size(); }

  FakeGrabs grabs;
  std::vector<HotkeyBinder::Hotkeys> saved;
};

TEST_F(HotkeyBinderTest, AChordAskedThroughTheHookIsSavedGrabbedAndSaid) {
  auto binder = Binder(control::HotkeySystem::X11, {{"c", "Ctrl+F9"}, {"gone", "F9"}});
  ASSERT_TRUE(IconHotkeys::Current().available());
  EXPECT_EQ(IconHotkeys::Current().chordOf("c"), "Ctrl+F9");
  AskFor("b", "F9");
  // The icon the board lacks gives its chord up; the board's own keep theirs.
  const HotkeyBinder::Hotkeys expected{{"b", "F9"}, {"c", "Ctrl+F9"}};
  EXPECT_EQ(binder->hotkeys(), expected);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.back(), expected);
  ASSERT_FALSE(grabs.bound.empty());
  EXPECT_EQ(grabs.bound.back(),
            (std::vector<control::HotkeyBinding>{{"b", {0, Key::F9}}, {"c", {control::kCtrl, Key::F9}}}));
  EXPECT_EQ(PopUps(), 1u);
  EXPECT_TRUE(engine::Log::Contains("F9 plays b"));

  IconHotkeys::Current().clear("b", "b");
  EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"c", "Ctrl+F9"}}));
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(grabs.bound.back(), (std::vector<control::HotkeyBinding>{{"c", {control::kCtrl, Key::F9}}}));
  EXPECT_TRUE(engine::Log::Contains("b has no hotkey now"));
  binder.reset();
  EXPECT_FALSE(IconHotkeys::Current().available()) << "the hook outlived the binder";
}

TEST_F(HotkeyBinderTest, ARefusedChordKeepsTheOldBinding) {
  struct RefusedCase {
    const char* chord;
    const char* says;
  };
  const RefusedCase cases[] = {
      {"Ctrl+F9", "Ctrl+F9 already plays c"},
      {"F5", "F5 is held by another program: b keeps F2"},
      {"A", "A would take that key from every other program"},
      {"Shift+Space", "Shift+Space would take that key"},
      {"Ctrl+Banana", "cannot be a hotkey"},
  };
  auto binder = Binder(control::HotkeySystem::X11, {{"b", "F2"}, {"c", "Ctrl+F9"}});
  grabs.held = {{0, Key::F5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord);
    AskFor("b", c.chord);
    EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"b", "F2"}, {"c", "Ctrl+F9"}}));
    EXPECT_TRUE(engine::Log::Contains(c.says));
  }
  EXPECT_TRUE(saved.empty());
  ASSERT_FALSE(grabs.bound.empty());
  EXPECT_EQ(grabs.bound.back(),
            (std::vector<control::HotkeyBinding>{{"b", {0, Key::F2}}, {"c", {control::kCtrl, Key::F9}}}))
      << "the old binding was not grabbed again";
  // Ctrl with a letter leaves typing alone.
  AskFor("b", "Ctrl+A");
  EXPECT_EQ(binder->hotkeys().at("b"), "Ctrl+A");
}

// The gesture of old: a function key, Delete or Backspace with the pointer on an icon.
TEST_F(HotkeyBinderTest, PointingAtAnIconAndPressingAKeyBindsNothing) {
  auto binder = Binder(control::HotkeySystem::X11, {{"a", "F2"}});
  for (const Key key : {Key::F9, Key::Delete, Key::Backspace}) {
    rt->input().MovePointer(CentreOf(Find(key == Key::F9 ? "b" : "a")));
    rt->input().TapKey(key);
    Frames(2);
  }
  EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"a", "F2"}}));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(grabs.bound.empty());
  EXPECT_EQ(PopUps(), 0u);
}

TEST_F(HotkeyBinderTest, OnWaylandItShowsTheCommandToBindAndBindsNothing) {
  auto binder = Binder(control::HotkeySystem::Wayland);
  EXPECT_FALSE(IconHotkeys::Current().takesChords) << "the menu would wait for keys it cannot bind";
  AskFor("e", "");
  EXPECT_TRUE(binder->hotkeys().empty());
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(PopUps(), 1u);
  EXPECT_TRUE(engine::Log::Contains("soundboard play e"));
}

// A hotkey naming an icon the board lacks is kept but never grabbed, and said once however often
// the board grabs again.
TEST_F(HotkeyBinderTest, AHotkeyOfAnIconTheBoardLacksIsNeverGrabbedAndSaidOnce) {
  auto binder = Binder(control::HotkeySystem::X11, {{"a", "F2"}, {"gone", "F3"}});
  binder->UseGrabs(&grabs);
  ASSERT_EQ(grabs.bound.size(), 1u);
  EXPECT_EQ(grabs.bound.back(), (std::vector<control::HotkeyBinding>{{"a", {0, Key::F2}}}));
  AskFor("b", "F9");
  ASSERT_EQ(grabs.bound.size(), 2u);
  EXPECT_EQ(grabs.bound.back(), (std::vector<control::HotkeyBinding>{{"a", {0, Key::F2}}, {"b", {0, Key::F9}}}));
  EXPECT_EQ(saved.back(), (HotkeyBinder::Hotkeys{{"a", "F2"}, {"b", "F9"}, {"gone", "F3"}})) << "kept in the file";
  int said = 0;
  for (const auto& line : engine::Log::Captured())
    said += line.text.find("the board has no icon gone") != std::string::npos;
  EXPECT_EQ(said, 1);
}

// Through the portal: each binding is described to the desktop by its icon's label, the trigger
// the desktop assigned is what the menu shows and the pop-up says, and a shortcut it left unbound is
// refused as the desktop's doing, keeping the old chord.
TEST_F(HotkeyBinderTest, ThroughThePortalTheDesktopsTriggerIsShownAndItsRefusalSaid) {
  auto binder = Binder(control::HotkeySystem::X11, {{"b", "F2"}});
  binder->SetSystem(control::HotkeySystem::Portal);
  binder->UseGrabs(&grabs);
  ASSERT_EQ(grabs.bound.size(), 1u);
  EXPECT_EQ(grabs.bound.back().front().description, "Play b");
  binder->Assigned({{"b", "Shift+F2"}});
  EXPECT_EQ(IconHotkeys::Current().chordOf("b"), "Shift+F2");

  grabs.held = {{control::kCtrl, Key::F5}};
  AskFor("b", "Ctrl+F5");
  EXPECT_TRUE(engine::Log::Contains("Ctrl+F5 was not bound by the desktop: b keeps Shift+F2"));
  EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"b", "F2"}}));

  binder->Assigned({{"b", "Shift+F2"}, {"c", "Alt+F6"}});
  AskFor("c", "F6");
  EXPECT_EQ(IconHotkeys::Current().chordOf("c"), "Alt+F6");
  EXPECT_TRUE(engine::Log::Contains("Alt+F6 plays c, also while another window has the focus (the desktop's choice"));
  EXPECT_EQ(saved.back(), (HotkeyBinder::Hotkeys{{"b", "F2"}, {"c", "F6"}})) << "the chord asked for is kept";
  binder->Assigned({{"c", "Alt+F6"}});
  EXPECT_EQ(IconHotkeys::Current().chordOf("b"), "F2 (not bound)") << "a shortcut the desktop left out";
}

}  // namespace
