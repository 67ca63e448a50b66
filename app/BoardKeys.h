// The board from the keyboard, on the object that holds the board's PanelIcons. While the filter
// box is closed, digits 1 to 9 and 0 tap the first ten icons of the view shown (always a tap, never
// a hold) and Space stops every sound; the first other printable character opens the box. While it
// is open, every printable character goes into it (spaces and digits too), and Backspace takes a
// character back and closes the box once it is empty. Ctrl+Space stops every sound, box open or not.
//
// The keyboard's focus is on the grid, a button of the top bar or a folder board's tab bar; Tab and
// Shift+Tab move it round them in that order (top-bar buttons left to right, the tabs, the grid).
// On the grid the arrows, Home/End and PageUp/PageDown move a highlight over the icons of the view
// (the first arrow shows it on the first icon) and the grid scrolls to keep it whole in sight;
// Return taps the highlighted icon (the view's first with none, while the box is open), and the Menu
// key or Shift+F10 asks "MainUI" to open the highlighted icon's menu (OpenIconMenu). A view that is
// built again keeps the highlight on its icon while it shows it, else moves it to the first icon.
// On the tab bar Left/Right pick a tab; Return (or Space, box closed) presses the focused button or
// tab as a click would. A tap from the keyboard goes the way a click goes (the interstitial draw
// included). Escape is the game controller's. While a menu of ours is open no key acts here. Keys act
// while this component's object is active; the grid's keys and typing only while nothing covers the
// board (a panel, a pop-up, an ad), a focused control's only while nothing covers it, as a click
// could not reach them then either. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Key.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Text;
}
class BoardTabs;
class PanelIcons;

class BoardKeys : public engine::Behaviour {
 public:
  PanelIcons* board = nullptr;
  // Shown while the filter holds text; `filterText` reads the filter.
  engine::SceneObject* filterBox = nullptr;
  engine::Text* filterText = nullptr;
  // The bar whose active buttons take the focus in turn.
  engine::SceneObject* topBar = nullptr;

  // The icon of the view at `index` (0 first, in rows of the grid), or null past the last (and, on
  // a folder board, for an icon whose row is not made).
  engine::SceneObject* ViewIcon(int index) const;
  // The key of the icon highlighted on the grid (an object name on the built-in board, a folder
  // board's icon key); "" when none is: no highlight shown yet, the focus elsewhere, or its view empty.
  std::string highlightedIcon() const;

  static void Describe(engine::TypeBuilder<BoardKeys>& type);

 protected:
  void Update() override;

 private:
  enum class Focus { Grid, TopBar, Tabs };
  // The icons of the view shown, in order, in rows of `columns`: a folder board's grid's own list,
  // else `own`.
  struct View {
    std::vector<std::string> own;
    const std::vector<std::string>* keys = &own;
    int columns = 1;
  };

  // Every key of the frame, while no menu of ours is open.
  void Keys();
  // Whether a press at the board's centre would reach the board rather than something over it.
  bool BoardInFront() const;
  void ReadView(View& view) const;
  int RowsPerScreen() const;
  // The highlighted icon's object when it is made, else null.
  engine::SceneObject* IconObject(const std::string& key) const;
  std::vector<engine::SceneObject*> TopBarButtons() const;
  BoardTabs* Tabs() const;
  std::vector<engine::SceneObject*> TabButtons() const;
  // The focused button or tab; null while the grid has the focus (or the control went).
  engine::SceneObject* FocusedControl();

  void MoveFocus(int step);
  void MoveAmongControls(int step);
  void GridKeys(bool typing);
  void MoveHighlight(engine::Key key);
  // A view built again: the highlight stays on its icon when the view still shows it, else goes to
  // the first icon.
  void KeepHighlight();
  // Scrolls the focus into sight over the next frames; a folder board makes the icon's row now.
  void StartFollow();
  void Follow();
  void DrawFocus();

  void TapViewIcon(int index);
  void TapIcon(const std::string& key);
  void ShowFilter(const std::string& filter);

  Focus focus_ = Focus::Grid;
  int control_ = 0;  // the focused top-bar button or tab, by its place
  std::string highlight_;
  bool highlightShown_ = false;
  // The view's size and the highlight's place in it when last seen: a change is a view built again.
  std::pair<int, int> place_{-1, -1};
  // The scroll still to follow the focus: it waits a frame for the focused object's layout.
  bool follow_ = false;
  int followTries_ = 0;
  const engine::SceneObject* followSeen_ = nullptr;  // compared, never used
};
