// BoardKeys: digits, the filter box, Return, Space and Ctrl+Space.
#include "app/BoardKeys.h"

#include <iterator>
#include <string>

#include "app/BoardGrid.h"
#include "app/ButtonSoundEffect.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "app/StopAll.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

// The icons the digits tap: 1 the first, ..., 9 the ninth, 0 the tenth.
constexpr engine::Key kDigitKeys[] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3, engine::Key::Num4,
                                      engine::Key::Num5, engine::Key::Num6, engine::Key::Num7, engine::Key::Num8,
                                      engine::Key::Num9, engine::Key::Num0};

// The filter box's width holds about this many characters of its text; a longer filter shows its end.
constexpr int kShownCharacters = 14;

}  // namespace

void BoardKeys::Update() {
  if (!board) return;
  const bool inFront = BoardInFront();
  // An open box takes a space as text; Ctrl+Space stops everything while typing too.
  const bool typing = inFront && !board->nameFilter().empty();
  const bool ctrl = engine::Input::GetKey(engine::Key::Ctrl);
  if (engine::Input::GetKeyDown(engine::Key::Space) && (ctrl || !typing)) StopAllSounds();
  if (!inFront) return;
  if (typing) {
    if (engine::Input::GetKeyDown(engine::Key::Return)) TapViewIcon(0);
  } else {
    for (int i = 0; i < static_cast<int>(std::size(kDigitKeys)); ++i)
      if (engine::Input::GetKeyDown(kDigitKeys[i])) TapViewIcon(i);
  }

  // Text typed with Ctrl held is a shortcut, not filter text.
  std::string filter = ctrl ? board->nameFilter() : AppendToFilter(board->nameFilter(), engine::Input::inputString());
  if (engine::Input::GetKeyDown(engine::Key::Backspace)) filter = WithoutLastCharacter(filter);
  if (filter != board->nameFilter()) ShowFilter(filter);
}

engine::SceneObject* BoardKeys::ViewIcon(int index) const {
  if (!board || !board->panelIcons || index < 0) return nullptr;
  if (const auto* grid = board->gameObject()->GetComponent<BoardGrid>()) {
    const auto& names = grid->shownNames();
    return index < static_cast<int>(names.size()) ? grid->MadeIcon(names[static_cast<std::size_t>(index)]) : nullptr;
  }
  for (const auto& row : board->panelIcons->children())
    for (const auto& icon : row->children()) {
      if (!icon->activeSelf()) continue;
      if (index-- == 0) return icon.get();
    }
  return nullptr;
}

bool BoardKeys::BoardInFront() const {
  const auto* dispatcher = engine::EventDispatcher::current();
  const auto* rect = gameObject()->GetComponent<engine::RectTransform>();
  if (!dispatcher || !rect) return true;
  auto* hit = dispatcher->RaycastGraphic(rect->worldRect().center());
  for (auto* object = hit; object; object = object->parent())
    if (object == gameObject()) return true;
  return hit == nullptr;  // the board's own background takes no presses
}

void BoardKeys::TapViewIcon(int index) {
  // A folder board makes only the rows in sight: an icon of the view scrolled away plays unmade.
  if (auto* grid = board->gameObject()->GetComponent<BoardGrid>(); grid && !ViewIcon(index)) {
    const auto& names = grid->shownNames();
    if (index < static_cast<int>(names.size()))
      ButtonSoundEffect::TapClip(grid->ClipFor(names[static_cast<std::size_t>(index)]));
    return;
  }
  auto* icon = ViewIcon(index);
  if (!icon) return;
  if (auto* sound = icon->GetComponent<ButtonSoundEffect>()) sound->Tap();
}

void BoardKeys::ShowFilter(const std::string& filter) {
  if (filterText) filterText->text = FilterTail(filter, kShownCharacters);
  if (filterBox) filterBox->SetActive(!filter.empty());
  board->SetNameFilter(filter);
}

void BoardKeys::Describe(engine::TypeBuilder<BoardKeys>& type) {
  type.Field("board", &BoardKeys::board)
      .Field("filterBox", &BoardKeys::filterBox)
      .Field("filterText", &BoardKeys::filterText);
}
