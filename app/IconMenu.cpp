// IconMenu: opening, the rows and what they do, the keys and the clicks.
#include "app/IconMenu.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "app/BoardFocus.h"
#include "app/BoardGrid.h"
#include "app/ButtonSoundEffect.h"
#include "app/IconHotkeys.h"
#include "app/IconLabel.h"
#include "app/IconPlays.h"
#include "app/IconSettings.h"
#include "app/MenuState.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::Key;
using engine::SceneObject;
using engine::Vector2;

namespace {

// Null when no input module is registered. DispatchUI tests for that before anything else runs, so
// ReadKeys, ReadChord and ReadName dereference the result without a test of their own.
engine::InputModule* InputOf() { return engine::Service<engine::InputModule>(); }

bool Alive(const SceneObject* root) {
  const auto* engine = engine::Service<engine::Engine>();
  // The pointer is looked up by address among the engine's roots and is dereferenced only through
  // a root that matches. So root_ may be passed in even after the scene has taken its object away.
  if (!engine || !root) return false;
  return std::any_of(engine->roots().begin(), engine->roots().end(),
                     [&](const auto& object) { return object.get() == root && !object->destroyed(); });
}

// The chord of `key` with the modifiers held now, as control's chords name it ("Ctrl+Shift+F6").
std::string ChordOf(Key key, const engine::InputModule& input) {
  std::string chord;
  // Ctrl is written before Shift whichever was pressed first, so one combination has one spelling.
  if (input.KeyHeld(Key::Ctrl)) chord += "Ctrl+";
  if (input.KeyHeld(Key::Shift)) chord += "Shift+";
  return chord + std::string(engine::KeyName(key));
}

// The clip a play of the icon sounds: the grid's icon's, the folder board's model's, or its template's.
std::shared_ptr<const engine::AudioClip> ClipOf(SceneObject* icon, BoardGrid* grid, const std::string& key) {
  // An icon on the grid answers with its own clip, even a null one. Without such an icon the
  // folder board's grid is asked, and only a board without a grid falls through to the template.
  if (const auto* sound = icon ? icon->GetComponent<ButtonSoundEffect>() : nullptr) return sound->audioClipToPlay;
  if (grid) return grid->ClipFor(key);
  try {
    auto* copy = engine::InstantiateResource("Buttons/" + key);
    const auto* sound = copy->GetComponent<ButtonSoundEffect>();
    // The shared pointer is copied out before the template's copy is destroyed, so the clip
    // outlives the object it was read from.
    auto clip = sound ? sound->audioClipToPlay : nullptr;
    engine::Destroy(copy);
    return clip;
  } catch (const std::exception& e) {
    engine::Log::Error("icon menu: the icon template \"Buttons/" + key + "\" could not be used: " + e.what());
    return nullptr;
  }
}

}  // namespace

// Lets the engine's UI step reach the menu. The constructor registers the module and the
// destructor removes it, so the menu gets its step exactly as long as keys_ holds one. It cannot
// be copied because the engine knows it by its address.
class IconMenu::Keys : public engine::EngineModule {
 public:
  Keys(IconMenu& menu, engine::Engine& engine) : menu_(menu), engine_(engine) { engine_.AddModule(this); }
  ~Keys() override { engine_.RemoveModule(this); }
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;
  void DispatchUI() override { menu_.DispatchUI(); }

 private:
  IconMenu& menu_;
  engine::Engine& engine_;
};

// A mode's position in this table is its index everywhere: in ModeIndex, in the sub-list and in
// Step. Reordering the entries changes what Left and Right walk to.
const std::array<std::pair<RetapMode, const char*>, 4>& IconMenu::Modes() {
  static constexpr std::array<std::pair<RetapMode, const char*>, 4> kModes{{
      {RetapMode::PlayOver, "Play over"},
      {RetapMode::Restart, "Restart"},
      {RetapMode::Stop, "Stop"},
      {RetapMode::Loop, "Loop"},
  }};
  return kModes;
}

const char* IconMenu::ModeTitle(RetapMode mode) { return Modes()[static_cast<std::size_t>(ModeIndex(mode))].second; }

int IconMenu::ModeIndex(RetapMode mode) {
  for (std::size_t i = 0; i < Modes().size(); ++i)
    if (Modes()[i].first == mode) return static_cast<int>(i);
  // A mode that is not in the table counts as the first one, so ModeTitle has a valid index for
  // whatever it is given.
  return 0;
}

const std::vector<int>& IconMenu::VolumeSteps() {
  // The values must stay in ascending order, because Step and OpenSub search them with upper_bound
  // and lower_bound.
  static const std::vector<int> kSteps{-30, -24, -18, -12, -9, -6, -3, 0, 3, 6, 9, 12};
  return kSteps;
}

std::string IconMenu::VolumeText(int db) {
  if (db == 0) return "0 dB";
  // The sign is written separately from the magnitude, since to_string would put a plain hyphen
  // before a negative number: -12 becomes the minus sign, then "12", then " dB".
  return (db > 0 ? "+" : "\u2212") + std::to_string(db > 0 ? db : -db) + " dB";
}

IconMenu::IconMenu() = default;
IconMenu::~IconMenu() = default;

void IconMenu::Awake() {
  if (auto* engine = engine::Service<engine::Engine>()) keys_ = std::make_unique<Keys>(*this, *engine);
  // The hook holds a bare pointer to this menu, so OnDestroy has to clear it before the menu is
  // gone.
  IconHotkeys::Current().takeChord = [this](const std::string& chord) { return TakeChord(chord); };
}

void IconMenu::OnDestroy() {
  if (Alive(root_)) engine::Destroy(root_);
  root_ = panel_ = nullptr;
  // The shared flag is dropped only if this menu had raised it. Left up, it would keep Escape from
  // quitting in GameController.
  if (open_) SetOurMenuOpen(false);
  open_ = false;
  IconHotkeys::Current().takeChord = nullptr;
  keys_.reset();
}

PanelIcons* IconMenu::Board() const { return gameObject()->GetComponent<PanelIcons>(); }

bool IconMenu::BoardInFront() const { return focus::InFront(*gameObject()); }

SceneObject* IconMenu::IconObject(const std::string& key) const {
  const auto* board = Board();
  if (!board || !board->panelIcons) return nullptr;
  for (const auto& row : board->panelIcons->children()) {
    // Rows and icons that are destroyed or hidden can still be among the children; they are passed
    // over, so the result is an icon that is active now.
    if (row->destroyed() || !row->activeInHierarchy()) continue;
    for (const auto& icon : row->children())
      if (!icon->destroyed() && icon->activeInHierarchy() && icon->name() == key &&
          icon->GetComponent<ButtonSoundEffect>())
        return icon.get();
  }
  return nullptr;
}

std::string IconMenu::IconAt(Vector2 point) const {
  const auto* dispatcher = engine::EventDispatcher::current();
  const auto* board = Board();
  if (!dispatcher || !board || !board->panelIcons) return "";
  // The hit may be a part inside the icon, such as its label, so the walk goes up through the
  // parents until an object's grandparent is the grid's container. A hit elsewhere runs out of
  // parents and gives "".
  for (auto* object = dispatcher->RaycastGraphic(point); object; object = object->parent()) {
    // An icon is a child of a row of the grid, and carries the sound button.
    const auto* row = object->parent();
    if (row && row->parent() == board->panelIcons && object->GetComponent<ButtonSoundEffect>()) return object->name();
  }
  return "";
}

void IconMenu::OpenIconMenu(std::string key) {
  auto* board = Board();
  if (!board || !gameObject()->activeInHierarchy() || !BoardInFront()) return;
  auto* grid = gameObject()->GetComponent<BoardGrid>();
  const auto& favourites = PanelIcons::favIcons.get();
  // A folder board's grid knows its own keys. Without a grid, the key has to be in the board's
  // button list or among the favourites.
  const bool known = grid ? grid->Knows(key)
                          : std::find(board->buttons1.begin(), board->buttons1.end(), key) != board->buttons1.end() ||
                                std::find(favourites.begin(), favourites.end(), key) != favourites.end();
  if (!known) {
    engine::Log::Error("icon menu: the board has no icon \"" + board::ValidUtf8(key) + "\"");
    return;
  }
  auto* icon = IconObject(key);
  // Stays empty when the icon is known but has no active object on the grid.
  std::optional<engine::Rect> beside;
  if (icon)
    if (const auto* rect = icon->GetComponent<engine::RectTransform>()) beside = rect->worldRect();
  OpenAt(key, beside);
}

void IconMenu::OpenAt(const std::string& key, std::optional<engine::Rect> beside) {
  // Closing first destroys the earlier menu's root before MakeRoot makes another. It also clears
  // key_, so the key passed in must not be a reference to key_ itself.
  if (open_) Close();
  open_ = true;
  key_ = key;
  label_ = IconLabel(key);
  beside_ = beside;
  highlight_ = 0;
  sub_.reset();
  wait_ = Wait::None;
  clicked_.reset();
  SetOurMenuOpen(true);
  MakeRoot();
  Rebuild();
  engine::Log::Debug("icon menu: opened for " + key);
}

void IconMenu::Close() {
  // Closing twice is harmless. Closing clears key_, so a caller that still needs the key
  // afterwards copies it first.
  if (!open_) return;
  if (Alive(root_)) engine::Destroy(root_);
  root_ = panel_ = nullptr;
  open_ = false;
  key_.clear();
  sub_.reset();
  wait_ = Wait::None;
  clicked_.reset();
  SetOurMenuOpen(false);
}

std::vector<IconMenu::Row> IconMenu::Rows() const {
  std::vector<Row> rows{Row::Stop, Row::Mode, Row::Volume, Row::Hotkey};
  const auto& hotkeys = IconHotkeys::Current();
  // This row comes and goes with the binding, so the indices after it shift: Rename is row 4
  // without a hotkey and row 5 with one. Anything that turns an index into a row has to go through
  // Rows().
  if (hotkeys.available() && !hotkeys.chordOf(key_).empty()) rows.push_back(Row::ClearHotkey);
  rows.push_back(Row::Rename);
  rows.push_back(Row::Favourite);
  return rows;
}

// ---- Input ----

void IconMenu::DispatchUI() {
  auto* input = InputOf();
  if (!input || !enabled() || !gameObject()->activeInHierarchy()) return;
  if (!open_) {
    // While the menu is closed, a right press is taken only when it lands on an icon; any other is
    // left for whoever else reads it.
    if (!input->SecondaryDown()) return;
    const std::string key = IconAt(input->pointerPosition());
    if (key.empty()) return;
    input->TakeSecondaryDown();
    auto* icon = IconObject(key);
    std::optional<engine::Rect> beside;
    if (const auto* rect = icon ? icon->GetComponent<engine::RectTransform>() : nullptr) beside = rect->worldRect();
    OpenAt(key, beside);
    return;
  }
  if (!Alive(root_)) {  // taken away with the scene around it
    // With the pointers cleared, Close has nothing to destroy and only resets the state and the
    // shared flag.
    root_ = panel_ = nullptr;
    Close();
    return;
  }
  // The click is emptied as it is read, so it acts once. For example, 2 chooses row 2, and -5
  // chooses item -2 + 5 = 3 of the sub-list.
  if (const auto clicked = std::exchange(clicked_, std::nullopt)) {
    if (*clicked == -1) return Close();
    if (*clicked >= 0) Choose(*clicked);
    else ChooseSub(-2 - *clicked);
  }
  // A click may just have closed the menu, so open_ is tested again. The press is taken wherever
  // it lands: inside the panel it does nothing, and outside it closes the menu without opening
  // that of the icon beneath.
  if (open_ && input->SecondaryDown()) {
    input->TakeSecondaryDown();
    const auto* rect = panel_ ? panel_->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect || !rect->worldRect().Contains(input->pointerPosition())) return Close();
  }
  if (open_) ReadKeys();
}

void IconMenu::ReadKeys() {
  auto& input = *InputOf();
  // The state is read once per step, so the Return that chooses the hotkey row is not itself read
  // as the chord; ReadChord first runs at the next step.
  switch (wait_) {
    case Wait::Chord: ReadChord(); break;
    case Wait::Name: ReadName(); break;
    case Wait::None:
      if (input.KeyDown(Key::Up)) Move(-1);
      if (input.KeyDown(Key::Down)) Move(1);
      if (input.KeyDown(Key::Left)) sub_ ? CloseSub() : Step(-1);
      if (input.KeyDown(Key::Right) && !sub_) Step(1);
      if (input.KeyDown(Key::Return)) sub_ ? ChooseSub(subHighlight_) : Choose(highlight_);
      if (input.KeyDown(Key::Escape)) sub_ ? CloseSub() : Close();
      break;
  }
  // Every press of the frame is the menu's: no board key, filter or quit sees it.
  for (int k = 0; k < engine::kKeyCount; ++k)
    if (!engine::IsModifier(static_cast<Key>(k))) input.TakeKeyDown(static_cast<Key>(k));
}

void IconMenu::ReadChord() {
  auto& input = *InputOf();
  // Escape cancels the wait, so it cannot be chosen as a chord here, with or without modifiers.
  if (input.KeyDown(Key::Escape)) {
    wait_ = Wait::None;
    return Rebuild();
  }
  for (int k = 0; k < engine::kKeyCount; ++k) {
    const auto key = static_cast<Key>(k);
    // A modifier pressed alone keeps the menu waiting. If several other keys go down in one frame,
    // the first in the order of Key wins.
    if (engine::IsModifier(key) || !input.KeyDown(key)) continue;
    TakeChord(ChordOf(key, input));
    return;
  }
}

bool IconMenu::TakeChord(const std::string& chord) {
  // Reached from ReadChord and, through the hook, from the hotkey binder. Closing ends the wait,
  // so a chord that arrives a second time is refused with false and bound only once.
  if (!open_ || wait_ != Wait::Chord) return false;
  const std::string key = key_, label = label_;
  Close();
  if (auto& hotkeys = IconHotkeys::Current(); hotkeys.available()) hotkeys.bind(key, chord, label);
  return true;
}

void IconMenu::ReadName() {
  auto& input = *InputOf();
  if (input.KeyDown(Key::Escape)) {
    wait_ = Wait::None;
    return Rebuild();
  }
  if (input.KeyDown(Key::Return)) {
    const std::string key = key_, typed = typed_;
    // Return on an untouched label stores nothing, so an icon showing its own label does not get
    // that text fixed as a set one.
    const bool changed = typed != label_;
    Close();
    // Empty gives the icon its own label back.
    if (changed) IconSettings::Current().SetLabel(key, typed);
    return;
  }
  // Every printable character, digits and spaces first too; a label is no filter.
  std::string typed = typed_ + FilterTextOf(input.textTyped(), true);
  // Text that would pass the limit is dropped whole for this frame rather than cut, so no
  // multi-byte character is split. Backspace still works on what was there before.
  if (typed.size() > kMaxFilterBytes) typed = typed_;
  if (input.KeyDown(Key::Backspace)) typed = WithoutLastCharacter(typed);
  if (typed != typed_) {
    typed_ = std::move(typed);
    Rebuild();
  }
}

void IconMenu::Move(int by) {
  // The highlight stops at both ends and does not wrap. It moves in the sub-list while one is
  // open, otherwise in the rows.
  if (sub_) subHighlight_ = std::clamp(subHighlight_ + by, 0, SubCount() - 1);
  else highlight_ = std::clamp(highlight_ + by, 0, static_cast<int>(Rows().size()) - 1);
  Rebuild();
}

void IconMenu::Step(int by) {
  const auto rows = Rows();
  auto& settings = IconSettings::Current();
  const IconSetting& now = settings.Of(key_);
  switch (rows[static_cast<std::size_t>(highlight_)]) {
    case Row::Mode: {
      const int next = std::clamp(ModeIndex(now.mode) + by, 0, static_cast<int>(Modes().size()) - 1);
      settings.SetMode(key_, Modes()[static_cast<std::size_t>(next)].first);
      break;
    }
    case Row::Volume: {
      const auto& steps = VolumeSteps();
      // The next step beyond the value now, which need not be a step itself.
      int next = now.volumeDb;
      // From -5, a value between steps, up gives -3 and down gives -6. At 12 up and at -30 down
      // the search finds no further step and the value stays. From above 12, down gives 12.
      if (by > 0) {
        const auto it = std::upper_bound(steps.begin(), steps.end(), now.volumeDb);
        if (it != steps.end()) next = *it;
      } else {
        const auto it = std::lower_bound(steps.begin(), steps.end(), now.volumeDb);
        if (it != steps.begin()) next = *std::prev(it);
      }
      settings.SetVolumeDb(key_, next);
      break;
    }
    // The other rows have no value to step, so Left and Right leave them alone.
    default: return;
  }
  Rebuild();
}

void IconMenu::Choose(int index) {
  const auto rows = Rows();
  // A recorded click may name a row that is no longer in the list, as Rows() is worked out anew
  // here.
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  highlight_ = index;
  // Choosing any row, by a click for instance, gives up a chord or name that was being waited for;
  // a half-typed label is not saved.
  wait_ = Wait::None;
  const std::string key = key_;
  auto& hotkeys = IconHotkeys::Current();
  switch (rows[static_cast<std::size_t>(index)]) {
    case Row::Stop: {
      // Plays are found by their clip, not by the icon's key. The local shared pointer keeps the
      // clip alive until StopPlaysOf has returned.
      const auto clip = ClipOf(IconObject(key), gameObject()->GetComponent<BoardGrid>(), key);
      Close();
      StopPlaysOf(clip.get());
      return;
    }
    case Row::Mode:
    case Row::Volume: {
      const Row row = rows[static_cast<std::size_t>(index)];
      // Choosing the row whose list is open closes it; choosing the other value row swaps one list
      // for the other.
      return sub_ == row ? CloseSub() : OpenSub(row);
    }
    case Row::Hotkey:
      sub_.reset();
      if (hotkeys.available() && !hotkeys.takesChords) {
        const std::string label = label_;
        Close();
        return hotkeys.bind(key, "", label);
      }
      // Without a hotkey hook the wait stays None, so no key press is taken for a chord that
      // nothing could bind.
      if (hotkeys.available()) wait_ = Wait::Chord;
      return Rebuild();
    case Row::ClearHotkey: {
      const std::string label = label_;
      Close();
      if (hotkeys.available()) hotkeys.clear(key, label);
      return;
    }
    case Row::Rename:
      sub_.reset();
      wait_ = Wait::Name;
      // Typing starts from the label shown now, so it is edited rather than written from nothing.
      typed_ = label_;
      return Rebuild();
    case Row::Favourite:
      Close();
      gameObject()->SendMessage("ToggleFavsIcon", key);
      return;
  }
}

int IconMenu::SubCount() const {
  if (sub_ == Row::Mode) return static_cast<int>(Modes().size());
  if (sub_ == Row::Volume) return static_cast<int>(VolumeSteps().size());
  // With no sub-list open the count is zero, so ChooseSub has no valid item.
  return 0;
}

void IconMenu::OpenSub(Row row) {
  sub_ = row;
  const IconSetting& now = IconSettings::Current().Of(key_);
  if (row == Row::Mode) {
    subHighlight_ = ModeIndex(now.mode);
  } else {
    const auto& steps = VolumeSteps();
    // Highlights the first step at or above the value: -5 lands on -3, index 6. A value above 12
    // would give the end, so the index is held to the last step, 11.
    const auto at = std::lower_bound(steps.begin(), steps.end(), now.volumeDb);
    subHighlight_ = static_cast<int>(std::min<std::ptrdiff_t>(at - steps.begin(), std::ssize(steps) - 1));
  }
  Rebuild();
}

void IconMenu::CloseSub() {
  sub_.reset();
  Rebuild();
}

void IconMenu::ChooseSub(int item) {
  // Guards against a click recorded for a list that has since closed or been swapped for a shorter
  // one.
  if (!sub_ || item < 0 || item >= SubCount()) return;
  auto& settings = IconSettings::Current();
  if (sub_ == Row::Mode) settings.SetMode(key_, Modes()[static_cast<std::size_t>(item)].first);
  else settings.SetVolumeDb(key_, VolumeSteps()[static_cast<std::size_t>(item)]);
  CloseSub();
}

// The registered name is what lets a message reach OpenIconMenu, so senders depend on this string.
void IconMenu::Describe(engine::TypeBuilder<IconMenu>& type) { type.Method("OpenIconMenu", &IconMenu::OpenIconMenu); }
