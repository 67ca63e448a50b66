// Binding hotkeys in the window: a function key over an icon binds it (and takes it from the
// icon that had it), Delete unbinds, keys off the icons do nothing, and on Wayland only the
// command to bind is shown. Only the board's own icons are grabbed.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "control/HotkeyBinder.h"

using control::HotkeyBinder;
using engine::Key;

namespace {

class FakeGrabs : public control::GlobalHotkeys {
 public:
  void Bind(std::vector<control::HotkeyBinding> bindings) override { bound.push_back(std::move(bindings)); }
  std::vector<std::vector<control::HotkeyBinding>> bound;
};

class HotkeyBinderTest : public BoardFixture {
 protected:
  std::unique_ptr<HotkeyBinder> Binder(control::HotkeySystem system, HotkeyBinder::Hotkeys hotkeys = {}) {
    return std::make_unique<HotkeyBinder>(rt->engine(), system, std::move(hotkeys), &grabs,
                                          [this](const HotkeyBinder::Hotkeys& h) { saved.push_back(h); });
  }
  // Hovers `where` and types `key` there.
  void KeyOver(engine::Vector2 where, Key key) {
    rt->input().MovePointer(where);
    rt->input().PressKey(key);
    Frame();
    rt->input().ReleaseKey(key);
    Frame();
  }
  std::size_t PopUps() { return Find("Bramble")->children().size(); }

  FakeGrabs grabs;
  std::vector<HotkeyBinder::Hotkeys> saved;
};

TEST_F(HotkeyBinderTest, AFunctionKeyOverAnIconBindsItAndMovesFromTheIconThatHadIt) {
  auto binder = Binder(control::HotkeySystem::X11, {{"a", "F9"}, {"c", "Ctrl+F9"}});
  KeyOver(CentreOf(Find("b")), Key::F9);
  const HotkeyBinder::Hotkeys expected{{"b", "F9"}, {"c", "Ctrl+F9"}};
  EXPECT_EQ(binder->hotkeys(), expected);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.back(), expected);
  ASSERT_EQ(grabs.bound.size(), 1u);
  EXPECT_EQ(grabs.bound.back(),
            (std::vector<control::HotkeyBinding>{{"b", {0, Key::F9}}, {"c", {control::kCtrl, Key::F9}}}));
  EXPECT_EQ(PopUps(), 1u);
  EXPECT_TRUE(engine::Log::Contains("F9 plays b"));

  // The pop-up covers the board until it is closed, as a person would.
  while (!Find("Bramble")->children().empty()) engine::Destroy(Find("Bramble")->children().back().get());
  Frame();
  KeyOver(CentreOf(Find("b")), Key::Delete);
  EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"c", "Ctrl+F9"}}));
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_TRUE(grabs.bound.back() == (std::vector<control::HotkeyBinding>{{"c", {control::kCtrl, Key::F9}}}));
}

TEST_F(HotkeyBinderTest, KeysOffTheIconsAndOtherKeysBindNothing) {
  auto binder = Binder(control::HotkeySystem::X11, {{"a", "F2"}});
  // What a grabbed key pressed in the window is told: it plays instead.
  rt->input().MovePointer({-50, -50});
  Frame();
  EXPECT_FALSE(binder->TakeKey(Key::F2));
  KeyOver({-50, -50}, Key::F9);               // off the screen
  KeyOver(CentreOf(Find("b")), Key::A);       // not a function key
  KeyOver(CentreOf(Find("b")), Key::Delete);  // b has no hotkey to remove
  EXPECT_EQ(binder->hotkeys(), (HotkeyBinder::Hotkeys{{"a", "F2"}}));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(grabs.bound.empty());
}

TEST_F(HotkeyBinderTest, OnWaylandItShowsTheCommandToBindAndBindsNothing) {
  auto binder = Binder(control::HotkeySystem::Wayland);
  KeyOver(CentreOf(Find("e")), Key::F3);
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
  KeyOver(CentreOf(Find("b")), Key::F9);
  ASSERT_EQ(grabs.bound.size(), 2u);
  EXPECT_EQ(grabs.bound.back(), (std::vector<control::HotkeyBinding>{{"a", {0, Key::F2}}, {"b", {0, Key::F9}}}));
  EXPECT_EQ(saved.back(), (HotkeyBinder::Hotkeys{{"a", "F2"}, {"b", "F9"}, {"gone", "F3"}})) << "kept in the file";
  int said = 0;
  for (const auto& line : engine::Log::Captured())
    said += line.text.find("the board has no icon gone") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
