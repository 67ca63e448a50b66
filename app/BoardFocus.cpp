// BoardFocus: the highlight's moves and the scroll that follows it.
#include "app/BoardFocus.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/SceneObject.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace focus {
namespace {

// Where a move by `rows` rows from `index` lands, in the same column when that row has it.
int ByRows(int index, int count, int columns, int rows) {
  const int column = index % columns;
  const int lastRow = (count - 1) / columns;
  const int row = std::clamp(index / columns + rows, 0, lastRow);
  // The last row may be partial, so the column can point past its end. With 10 icons in 4 columns,
  // Down from index 7 (row 1, column 3) gives 2 * 4 + 3 = 11, cut to 9.
  return std::min(row * columns + column, count - 1);
}

// The offset along one axis that shows [start, start + size) within [viewStart, viewStart + viewSize).
float OffsetToShow(float offset, float start, float size, float viewStart, float viewSize) {
  // A target larger than the view comes here even when its start is already in sight, since both
  // edges cannot fit.
  if (start < viewStart || size > viewSize) return offset + (start - viewStart);
  // Moves on only by what sticks out at the far end: offset 100, a view of 0 to 300 and a target
  // of 280 to 330 give 130.
  if (start + size > viewStart + viewSize) return offset + (start + size - viewStart - viewSize);
  return offset;
}

}  // namespace

bool MovesInGrid(engine::Key key) {
  using engine::Key;
  // Keep these cases in step with the switch in MoveInGrid, which leaves the index as it is for
  // other keys.
  switch (key) {
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
    case Key::PageUp:
    case Key::PageDown: return true;
    default: return false;
  }
}

int MoveInGrid(int index, int count, int columns, int rowsPerScreen, engine::Key key) {
  using engine::Key;
  // Must come before the clamp of `index`, whose upper bound would be -1 and below its lower one.
  if (count <= 0) return 0;
  // ByRows divides by `columns`, so zero must not reach it.
  columns = std::max(1, columns);
  rowsPerScreen = std::max(1, rowsPerScreen);
  index = std::clamp(index, 0, count - 1);
  switch (key) {
    case Key::Left: return std::max(0, index - 1);
    case Key::Right: return std::min(count - 1, index + 1);
    case Key::Up: return ByRows(index, count, columns, -1);
    case Key::Down: return ByRows(index, count, columns, 1);
    case Key::PageUp: return ByRows(index, count, columns, -rowsPerScreen);
    case Key::PageDown: return ByRows(index, count, columns, rowsPerScreen);
    case Key::Home: return 0;
    case Key::End: return count - 1;
    default: return index;
  }
}

bool ScrollToShow(engine::ScrollRect& scroll, const engine::Rect& target) {
  if (!scroll.content) return false;
  const engine::Rect view = scroll.ViewportRect();
  const engine::Rect content = scroll.content->worldRect();
  // One axis: the normalised position that shows the target whole, or none when it needs no move.
  const auto wantedOn = [](float contentStart, float contentSize, float viewStart, float viewSize, float targetStart,
                           float targetSize) -> std::optional<float> {
    const float range = contentSize - viewSize;
    // How far the content is scrolled now: content starting at -200 under a view starting at 0
    // gives 200.
    const float offset = viewStart - contentStart;
    // A target near the content's end cannot ask for more than the range; the inner max keeps the
    // bounds in order when the content is smaller than the view.
    const float wanted =
        std::clamp(OffsetToShow(offset, targetStart, targetSize, viewStart, viewSize), 0.0f, std::max(0.0f, range));
    // Differences of up to half a unit count as already shown, and an empty range leaves before
    // the division below.
    if (range <= 0 || std::abs(wanted - offset) <= 0.5f) return std::nullopt;
    return wanted / range;
  };
  bool moved = false;
  if (scroll.vertical)
    if (const auto to = wantedOn(content.y, content.height, view.y, view.height, target.y, target.height)) {
      scroll.SetNormalizedPosition(*to);
      moved = true;
    }
  if (scroll.horizontal)
    if (const auto to = wantedOn(content.x, content.width, view.x, view.width, target.x, target.width)) {
      scroll.SetHorizontalNormalizedPosition(*to);
      moved = true;
    }
  return moved;
}

bool InFront(const engine::SceneObject& board) {
  const auto* dispatcher = engine::EventDispatcher::current();
  const auto* rect = board.GetComponent<engine::RectTransform>();
  if (!dispatcher || !rect) return true;
  auto* hit = dispatcher->RaycastGraphic(rect->worldRect().center());
  // The hit may be a graphic nested deep in the board, so its ancestors are climbed until the
  // board or the root is reached.
  for (auto* object = hit; object; object = object->parent())
    if (object == &board) return true;
  return hit == nullptr;  // the board's own background takes no presses
}

}  // namespace focus
