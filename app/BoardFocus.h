// What the keyboard's focus does that needs no scene: the moves of the highlight over a grid of
// icons, scrolling a view just enough to show a rect whole, and whether a press would reach the
// board. Main thread only (the scroll and the press).
#pragma once

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {
class SceneObject;
class ScrollRect;
}  // namespace engine

namespace focus {

// The icon `key` moves the highlight to from `index`, over `count` icons in rows of `columns`
// (the last row partial), a screen being `rowsPerScreen` rows: Left/Right one icon on (across row
// ends), Up/Down a row, Home/End the first/last, PageUp/PageDown a screen of rows. A move past the
// first row stops in that row's column, one past the last row at the last row's icon in the same
// column, or the last icon; a move past either end of the view stays. `index` for any other key.
int MoveInGrid(int index, int count, int columns, int rowsPerScreen, engine::Key key);

// Whether `key` is one of the keys MoveInGrid moves by.
bool MovesInGrid(engine::Key key);

// Scrolls `scroll` (each axis it scrolls) by the least that shows `target` (layout units, as
// worldRect gives them) whole within its viewport, its top (left) edge first when it is larger;
// true when it moved.
bool ScrollToShow(engine::ScrollRect& scroll, const engine::Rect& target);

// Whether a press at the centre of `board`'s rect would reach the board rather than something over
// it (a panel, a pop-up, an ad, a menu): the keys and the menu act only then, as a click could not
// reach the board either. True without an event dispatcher or a rect.
bool InFront(const engine::SceneObject& board);

}  // namespace focus
