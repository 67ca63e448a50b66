// The board from the keyboard, on the object that holds the board's PanelIcons. While the filter
// box is closed, digits 1 to 9 and 0 tap the first ten icons of the view shown (always a tap, never
// a hold) and Space stops every sound; the first other printable character opens the box. While it
// is open, every printable character goes into it (spaces and digits too), Return taps the view's
// first icon, and Backspace takes a character back and closes the box once it is empty. Ctrl+Space
// stops every sound, box open or not. A tap from the keyboard goes the way a click goes (the
// interstitial draw included). Escape is the game controller's: it quits, filter or not. Keys act
// while this component's object is active; digits, Return and typing only while nothing covers the
// board (a panel, a pop-up, an ad), as a click could not reach it then either. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Text;
}
class PanelIcons;

class BoardKeys : public engine::Behaviour {
 public:
  PanelIcons* board = nullptr;
  // Shown while the filter holds text; `filterText` reads the filter.
  engine::SceneObject* filterBox = nullptr;
  engine::Text* filterText = nullptr;

  // The icon of the view at `index` (0 first, in rows of the grid), or null past the last (and, on
  // a folder board, for an icon whose row is not made).
  engine::SceneObject* ViewIcon(int index) const;

  static void Describe(engine::TypeBuilder<BoardKeys>& type);

 protected:
  void Update() override;

 private:
  // Whether a press at the board's centre would reach the board rather than something over it.
  bool BoardInFront() const;
  void TapViewIcon(int index);
  void ShowFilter(const std::string& filter);
};
