// The keyboard's focus beyond the built-in board: the highlight's moves over a grid (a table of
// moves), a folder board big enough that most rows are not made (the highlighted icon is made and
// scrolled into sight, Return plays it, and a scroll by the wheel is not undone), the tab bar in
// the Tab round, and the icon menu asked for with the highlighted icon's key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/BoardFocus.h"
#include "app/BoardKeys.h"
#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/FocusFrame.h"
#include "app/MenuState.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/ScrollRect.h"
#include "sound/Tonwick.h"
#include "support/FolderBoardFixture.h"

using engine::Key;

namespace {

TEST(BoardFocusTest, MovesStayInTheViewAndKeepTheirColumn) {
  struct MoveCase {
    int index, count;
    Key key;
    int expected;
  };
  // Rows of three, five rows to a screen; 3 x 6 = 18 icons, or 7 (a last row of one).
  const MoveCase cases[] = {
      {0, 18, Key::Left, 0},    {2, 18, Key::Right, 3},     {3, 18, Key::Left, 2},    {17, 18, Key::Right, 17},
      {1, 18, Key::Up, 1},      {1, 18, Key::Down, 4},      {16, 18, Key::Down, 16},  {4, 7, Key::Down, 6},
      {5, 7, Key::Down, 6},     {6, 7, Key::Down, 6},       {6, 7, Key::Up, 3},       {9, 18, Key::Home, 0},
      {9, 18, Key::End, 17},    {1, 18, Key::PageDown, 16}, {2, 7, Key::PageDown, 6}, {16, 18, Key::PageUp, 1},
      {17, 18, Key::PageUp, 2}, {5, 18, Key::Return, 5},    {40, 18, Key::Left, 16},  {0, 0, Key::Down, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.count) + " " +
                 std::string(engine::KeyName(c.key)));
    EXPECT_EQ(focus::MoveInGrid(c.index, c.count, 3, 5, c.key), c.expected);
  }
}

// Stands in for the icon menu on "MainUI": it records the keys it is asked to open.
class MenuProbe : public engine::Behaviour {
 public:
  std::vector<std::string> opened;
  void OpenIconMenu(std::string key) { opened.push_back(std::move(key)); }
};

class BoardFocusBoardTest : public FolderBoardFixture {
 protected:
  void TapKey(Key key, bool shift = false) {
    if (shift) rt->input().PressKey(Key::Shift);
    rt->input().TapKey(key);
    Frames(2);
    if (shift) rt->input().ReleaseKey(Key::Shift);
    Frame();
  }
  static std::string Highlighted() { return Find("MainUI")->GetComponent<BoardKeys>()->highlightedIcon(); }
  static std::string Framed() {
    auto* target = FocusFrame::Target();
    return target ? target->name() : "";
  }
  static bool WholeInView(engine::SceneObject* object) {
    const auto view = engine::RectTransform::RectOf(*Child("Viewport"));
    const auto rect = engine::RectTransform::RectOf(*object);
    return rect.y >= view.y && rect.y + rect.height <= view.y + view.height;
  }
  static engine::ScrollRect* GridScroll() { return Child("Viewport")->GetComponent<engine::ScrollRect>(); }
  static std::size_t Playing() { return Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.size(); }
};

TEST_F(BoardFocusBoardTest, OnABigBoardTheHighlightedIconIsMadeScrolledToAndPlayed) {
  std::filesystem::remove_all(folder_);
  testsupport::MakeBigBoard(folder_, 300);
  StartBoard();
  struct Move {
    Key key;
    const char* icon;
  };
  const Move moves[] = {
      {Key::Right, "sound_1.wav"},     {Key::End, "sound_300.wav"}, {Key::PageUp, "sound_285.wav"},
      {Key::Up, "sound_282.wav"},      {Key::Home, "sound_1.wav"},  {Key::PageDown, "sound_16.wav"},
      {Key::PageDown, "sound_31.wav"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.icon);
    TapKey(m.key);
    EXPECT_EQ(Highlighted(), m.icon);
    auto* icon = Find(m.icon);
    ASSERT_NE(icon, nullptr) << "the highlighted icon's row is made";
    EXPECT_EQ(Framed(), m.icon);
    EXPECT_TRUE(WholeInView(icon));
  }
  TapKey(Key::Return);
  EXPECT_EQ(Playing(), 1u);
  EXPECT_TRUE(Find("sound_31.wav")->GetComponent<ButtonSoundEffect>()->spinning());

  // Scrolled away by the wheel: the scroll stays, and Return still plays the highlighted icon.
  GridScroll()->SetNormalizedPosition(1.0f);
  Frames(3);
  EXPECT_EQ(GridScroll()->normalizedPosition(), 1.0f) << "the highlight does not pull the grid back";
  EXPECT_EQ(Find("sound_31.wav"), nullptr);
  EXPECT_EQ(Framed(), "");
  Seconds(1.5);
  TapKey(Key::Return);
  EXPECT_EQ(Playing(), 1u);
  EXPECT_EQ(GridScroll()->normalizedPosition(), 1.0f);
}

TEST_F(BoardFocusBoardTest, TheTabBarTakesTheFocusLeftAndRightPickATabAndReturnShowsIt) {
  StartBoard();
  auto* tabs = Child("TabBar")->GetComponent<BoardTabs>();
  TapKey(Key::Tab);
  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "ButtonFavs");
  TapKey(Key::Tab);
  EXPECT_EQ(Framed(), "Tab0") << "the tab shown takes the focus";
  TapKey(Key::Right);
  TapKey(Key::Right);
  EXPECT_EQ(Framed(), "Tab1") << "the last tab stays";
  EXPECT_EQ(tabs->currentTab(), "") << "moving the focus shows no tab";
  TapKey(Key::Return);
  EXPECT_EQ(tabs->currentTab(), "Drums");
  TapKey(Key::Left);
  TapKey(Key::Space);
  EXPECT_EQ(tabs->currentTab(), "") << "Space shows the focused tab too";
  TapKey(Key::Right);
  TapKey(Key::Return);
  TapKey(Key::Tab);
  EXPECT_EQ(Highlighted(), "Drums|kick.wav") << "the grid of the tab shown";
  TapKey(Key::Tab, true);
  EXPECT_EQ(Framed(), "Tab1");
}

TEST_F(BoardFocusBoardTest, MenuKeyAndShiftF10AskForTheHighlightedIconsMenu) {
  engine::TypeRegistry::Global().Register<MenuProbe>("MenuProbe").Method("OpenIconMenu", &MenuProbe::OpenIconMenu);
  StartBoard();
  auto* probe = Find("MainUI")->AddComponent<MenuProbe>();
  TapKey(Key::Menu);
  EXPECT_TRUE(probe->opened.empty()) << "no icon highlighted yet";
  TapKey(Key::Right);
  TapKey(Key::Right);
  TapKey(Key::Menu);
  EXPECT_TRUE(OurMenuOpen()) << "the board's own menu opened too";
  TapKey(Key::Escape);  // the menu takes it and closes
  ASSERT_FALSE(OurMenuOpen());
  TapKey(Key::Down);  // no row below: stays
  TapKey(Key::F10, true);
  TapKey(Key::Escape);
  TapKey(Key::F10);  // without Shift: nothing
  TapKey(Key::Tab);  // a top-bar button has the focus: no icon is highlighted
  TapKey(Key::Menu);
  EXPECT_EQ(probe->opened, (std::vector<std::string>{"10 boing.flac", "10 boing.flac"}));
  EXPECT_EQ(Playing(), 0u);
}

}  // namespace
