// BoardKeys: digits, the filter box, Return, Space and Ctrl+Space, and the keyboard's focus: the
// highlight over the grid, the top bar's buttons and the tabs.
#include "app/BoardKeys.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/BoardFocus.h"
#include "app/BoardGrid.h"
#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/FocusFrame.h"
#include "app/MenuState.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "app/StopAll.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using engine::Input;
using engine::Key;

// The icons the digits tap: 1 the first, ..., 9 the ninth, 0 the tenth.
constexpr Key kDigitKeys[] = {Key::Num1, Key::Num2, Key::Num3, Key::Num4, Key::Num5,
                              Key::Num6, Key::Num7, Key::Num8, Key::Num9, Key::Num0};
constexpr Key kMoveKeys[] = {Key::Left, Key::Right, Key::Up,     Key::Down,
                             Key::Home, Key::End,   Key::PageUp, Key::PageDown};

// The filter box's width holds about this many characters of its text; a longer filter shows its end.
constexpr int kShownCharacters = 14;

// How far the highlight's frame lies outside an icon's cell and outside a focused control: icons
// stand far enough apart for a wide one, tabs only 16 units.
constexpr float kIconOutset = 12.0f;
constexpr float kControlOutset = 8.0f;
// Frames a scroll that follows the focus may take before it gives up (the layout moved under it).
constexpr int kFollowTries = 3;

bool IsArrow(Key key) { return key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down; }

// Whether a press at the centre of `object` would reach it rather than something over it.
bool InFront(const engine::SceneObject& object) {
  const auto* dispatcher = engine::EventDispatcher::current();
  if (!dispatcher) return true;
  const auto* hit = dispatcher->RaycastGraphic(engine::RectTransform::RectOf(object).center());
  for (; hit; hit = hit->parent())
    if (hit == &object) return true;
  return false;
}

// What a click on the control does, when a click could press it.
void Press(engine::SceneObject& control) {
  auto* button = control.GetComponent<engine::Button>();
  if (button && button->IsInteractable()) button->onClick.Invoke();
}

engine::ScrollRect* ScrollAbove(const engine::SceneObject& object) {
  for (auto* o = object.parent(); o; o = o->parent())
    if (auto* scroll = o->GetComponent<engine::ScrollRect>()) return scroll;
  return nullptr;
}

void CollectButtons(const engine::SceneObject& object, std::vector<engine::SceneObject*>& out) {
  for (const auto& child : object.children()) {
    if (!child->activeSelf()) continue;
    if (child->GetComponent<engine::Button>()) out.push_back(child.get());
    CollectButtons(*child, out);
  }
}

}  // namespace

void BoardKeys::Update() {
  if (!board) return;
  // A menu of ours owns the keyboard and the typed text while it is open; the frame stays drawn.
  if (!OurMenuOpen()) Keys();
  if (highlightShown_) KeepHighlight();
  Follow();
  DrawFocus();
}

void BoardKeys::Keys() {
  const bool inFront = BoardInFront();
  // An open box takes a space as text; Ctrl+Space stops everything while typing too.
  const bool typing = inFront && !board->nameFilter().empty();
  const bool ctrl = Input::GetKey(Key::Ctrl);
  if (highlightShown_) KeepHighlight();
  if (inFront && Input::GetKeyDown(Key::Tab)) MoveFocus(Input::GetKey(Key::Shift) ? -1 : 1);

  auto* control = FocusedControl();
  const bool controlReady = control && InFront(*control);
  if (Input::GetKeyDown(Key::Space)) {
    if (controlReady && !ctrl && !typing) {
      Press(*control);
      control = nullptr;  // the press may have changed the bar
    } else if (ctrl || !typing) {
      StopAllSounds();
    }
  }
  if (controlReady && control) {
    if (Input::GetKeyDown(Key::Return)) Press(*control);
    else if (Input::GetKeyDown(Key::Left)) MoveAmongControls(-1);
    else if (Input::GetKeyDown(Key::Right)) MoveAmongControls(1);
  }
  if (!inFront) return;

  if (focus_ == Focus::Grid) GridKeys(typing);
  if (!typing)
    for (int i = 0; i < static_cast<int>(std::size(kDigitKeys)); ++i)
      if (Input::GetKeyDown(kDigitKeys[i])) TapViewIcon(i);
  // Text typed with Ctrl held is a shortcut, not filter text.
  std::string filter = ctrl ? board->nameFilter() : AppendToFilter(board->nameFilter(), Input::inputString());
  if (Input::GetKeyDown(Key::Backspace)) filter = WithoutLastCharacter(filter);
  if (filter != board->nameFilter()) ShowFilter(filter);
}

// ---- The grid's keys ----

void BoardKeys::GridKeys(bool typing) {
  for (const Key key : kMoveKeys)
    if (Input::GetKeyDown(key)) MoveHighlight(key);
  if (Input::GetKeyDown(Key::Return)) {
    const std::string key = highlightedIcon();
    if (!key.empty()) TapIcon(key);
    else if (typing) TapViewIcon(0);
  }
  const bool menu = Input::GetKeyDown(Key::Menu) || (Input::GetKey(Key::Shift) && Input::GetKeyDown(Key::F10));
  if (menu) {
    const std::string key = highlightedIcon();
    if (!key.empty())
      if (auto* mainUi = engine::SceneObject::Find("MainUI")) mainUi->SendMessage("OpenIconMenu", key);
  }
}

void BoardKeys::MoveHighlight(Key key) {
  View view;
  ReadView(view);
  const auto& keys = *view.keys;
  if (keys.empty()) return;
  const auto at = highlightShown_ ? std::find(keys.begin(), keys.end(), highlight_) : keys.end();
  int index = at == keys.end() ? 0 : static_cast<int>(at - keys.begin());
  // The first arrow shows the highlight where it starts; the other keys move it from there.
  const bool appears = at == keys.end() && IsArrow(key);
  highlightShown_ = true;
  if (!appears) index = focus::MoveInGrid(index, static_cast<int>(keys.size()), view.columns, RowsPerScreen(), key);
  highlight_ = keys[static_cast<std::size_t>(index)];
  place_ = {static_cast<int>(keys.size()), index};
  StartFollow();
}

void BoardKeys::KeepHighlight() {
  View view;
  ReadView(view);
  const auto& keys = *view.keys;
  // An empty view keeps the icon for when it shows icons again.
  if (keys.empty()) return;
  // Most frames the view is the one of the frame before: the icon is where it was.
  const auto last = static_cast<std::size_t>(place_.second);
  if (place_.first == static_cast<int>(keys.size()) && last < keys.size() && keys[last] == highlight_) return;
  auto at = std::find(keys.begin(), keys.end(), highlight_);
  if (at == keys.end()) {
    at = keys.begin();
    highlight_ = keys.front();
  }
  const std::pair place{static_cast<int>(keys.size()), static_cast<int>(at - keys.begin())};
  if (place == place_) return;
  place_ = place;
  StartFollow();
}

void BoardKeys::StartFollow() {
  if (focus_ == Focus::Grid && highlightShown_)
    if (auto* grid = board->gameObject()->GetComponent<BoardGrid>()) grid->Reveal(highlight_);
  follow_ = true;
  followTries_ = 0;
  followSeen_ = nullptr;
}

std::string BoardKeys::highlightedIcon() const {
  if (focus_ != Focus::Grid || !highlightShown_ || !board) return "";
  if (const auto* grid = board->gameObject()->GetComponent<BoardGrid>()) {
    const auto& shown = grid->shownNames();
    return std::find(shown.begin(), shown.end(), highlight_) != shown.end() ? highlight_ : "";
  }
  return IconObject(highlight_) ? highlight_ : "";
}

void BoardKeys::ReadView(View& view) const {
  view.keys = &view.own;
  if (!board || !board->panelIcons) return;
  if (const auto* grid = board->gameObject()->GetComponent<BoardGrid>()) {
    view.keys = &grid->shownNames();
    view.columns = grid->columns();
    return;
  }
  for (const auto& row : board->panelIcons->children()) {
    int inRow = 0;
    for (const auto& icon : row->children())
      if (icon->activeSelf()) {
        view.own.push_back(icon->name());
        ++inRow;
      }
    view.columns = std::max(view.columns, inRow);
  }
}

int BoardKeys::RowsPerScreen() const {
  if (!board || !board->panelIcons) return 1;
  auto* content = board->panelIcons;
  const auto* scroll = content->GetComponent<engine::RectTransform>() ? ScrollAbove(*content) : nullptr;
  if (!scroll || content->children().empty()) return 1;
  const float row = engine::RectTransform::RectOf(*content->children().front()).height;
  const auto* group = content->GetComponent<engine::VerticalLayoutGroup>();
  const float spacing = group ? group->spacing : 0.0f;
  const float pitch = row + spacing;
  if (!(pitch > 0)) return 1;
  return std::max(1, static_cast<int>((scroll->ViewportRect().height + spacing) / pitch));
}

engine::SceneObject* BoardKeys::IconObject(const std::string& key) const {
  if (!board || !board->panelIcons || key.empty()) return nullptr;
  if (const auto* grid = board->gameObject()->GetComponent<BoardGrid>()) return grid->MadeIcon(key);
  for (const auto& row : board->panelIcons->children())
    for (const auto& icon : row->children())
      if (icon->activeSelf() && !icon->destroyed() && icon->name() == key) return icon.get();
  return nullptr;
}

// ---- The focus among the controls ----

std::vector<engine::SceneObject*> BoardKeys::TopBarButtons() const {
  std::vector<engine::SceneObject*> buttons;
  if (!topBar || !topBar->activeInHierarchy()) return buttons;
  CollectButtons(*topBar, buttons);
  std::stable_sort(buttons.begin(), buttons.end(), [](const auto* a, const auto* b) {
    return engine::RectTransform::RectOf(*a).x < engine::RectTransform::RectOf(*b).x;
  });
  return buttons;
}

BoardTabs* BoardKeys::Tabs() const {
  for (const auto& child : gameObject()->children())
    if (child->activeSelf())
      if (auto* tabs = child->GetComponent<BoardTabs>()) return tabs;
  return nullptr;
}

std::vector<engine::SceneObject*> BoardKeys::TabButtons() const {
  std::vector<engine::SceneObject*> buttons;
  const auto* tabs = Tabs();
  if (!tabs || !tabs->tabsContent) return buttons;
  for (const auto& tab : tabs->tabsContent->children())
    if (tab->activeSelf() && !tab->destroyed()) buttons.push_back(tab.get());
  return buttons;
}

engine::SceneObject* BoardKeys::FocusedControl() {
  if (focus_ == Focus::Grid) return nullptr;
  const auto controls = focus_ == Focus::TopBar ? TopBarButtons() : TabButtons();
  if (controls.empty()) {
    focus_ = Focus::Grid;
    return nullptr;
  }
  control_ = std::clamp(control_, 0, static_cast<int>(controls.size()) - 1);
  return controls[static_cast<std::size_t>(control_)];
}

void BoardKeys::MoveFocus(int step) {
  // The stops in order: each top-bar button, the tab bar, the grid.
  const int buttons = static_cast<int>(TopBarButtons().size());
  const bool tabs = !TabButtons().empty();
  const int stops = buttons + (tabs ? 1 : 0) + 1;
  int at = stops - 1;
  if (focus_ == Focus::TopBar) at = std::clamp(control_, 0, std::max(0, buttons - 1));
  else if (focus_ == Focus::Tabs) at = buttons;
  at = ((at + step) % stops + stops) % stops;
  if (at < buttons) {
    focus_ = Focus::TopBar;
    control_ = at;
  } else if (tabs && at == buttons) {
    focus_ = Focus::Tabs;
    const auto* bar = Tabs();
    const auto current = std::find(bar->tabs.begin(), bar->tabs.end(), bar->currentTab());
    control_ = current == bar->tabs.end() ? 0 : static_cast<int>(current - bar->tabs.begin());
  } else {
    focus_ = Focus::Grid;
    // The grid shows where its keys act: on the icon highlighted before, else the first.
    highlightShown_ = true;
    place_ = {-1, -1};
    KeepHighlight();
  }
  StartFollow();
}

void BoardKeys::MoveAmongControls(int step) {
  const auto count = static_cast<int>((focus_ == Focus::TopBar ? TopBarButtons() : TabButtons()).size());
  control_ = std::clamp(control_ + step, 0, std::max(0, count - 1));
  StartFollow();
}

// ---- The frame and the scroll that follows it ----

void BoardKeys::Follow() {
  if (!follow_) return;
  engine::SceneObject* target = focus_ == Focus::Grid ? IconObject(highlight_) : FocusedControl();
  if (!target) {
    follow_ = false;
    return;
  }
  // Its rect is right once the layout of the frame that made or moved it has run.
  if (target != followSeen_) {
    followSeen_ = target;
    return;
  }
  auto* scroll = ScrollAbove(*target);
  // A tab stays clear of the arrows at the ends of its bar.
  const float outset = focus_ == Focus::Grid   ? kIconOutset
                       : focus_ == Focus::Tabs ? BoardTabs::kArrowWidth
                                               : kControlOutset;
  engine::Rect rect = engine::RectTransform::RectOf(*target);
  rect = {rect.x - outset, rect.y - outset, rect.width + 2 * outset, rect.height + 2 * outset};
  if (!scroll || !focus::ScrollToShow(*scroll, rect) || ++followTries_ >= kFollowTries) follow_ = false;
}

void BoardKeys::DrawFocus() {
  if (focus_ == Focus::Grid) FocusFrame::Place(highlightShown_ ? IconObject(highlight_) : nullptr, kIconOutset);
  else FocusFrame::Place(FocusedControl(), kControlOutset);
}

// ---- Taps and the filter ----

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

bool BoardKeys::BoardInFront() const { return focus::InFront(*gameObject()); }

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

void BoardKeys::TapIcon(const std::string& key) {
  if (auto* icon = IconObject(key)) {
    if (auto* sound = icon->GetComponent<ButtonSoundEffect>()) sound->Tap();
  } else if (auto* grid = board->gameObject()->GetComponent<BoardGrid>()) {
    // Scrolled away since it was highlighted: it plays unmade, as a digit's icon does.
    ButtonSoundEffect::TapClip(grid->ClipFor(key));
  }
}

// The box shows only the filter's tail, while the board gets the whole text. `board` must not be
// null here; Update has checked it.
void BoardKeys::ShowFilter(const std::string& filter) {
  if (filterText) filterText->text = FilterTail(filter, kShownCharacters);
  if (filterBox) filterBox->SetActive(!filter.empty());
  board->SetNameFilter(filter);
}

void BoardKeys::Describe(engine::TypeBuilder<BoardKeys>& type) {
  type.Field("board", &BoardKeys::board)
      .Field("filterBox", &BoardKeys::filterBox)
      .Field("filterText", &BoardKeys::filterText)
      .Field("topBar", &BoardKeys::topBar);
}
