// Hover-and-press binding of the global hotkeys.
#include "control/HotkeyBinder.h"

#include <optional>

#include "app/BoardWatch.h"
#include "app/ButtonSoundEffect.h"
#include "app/PanelIcons.h"
#include "control/BoardCommands.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventDispatcher.h"
#include "popup/Bramble.h"

namespace control {
namespace {

using engine::Input;
using engine::Key;

std::optional<Key> FunctionKeyDown() {
  for (int k = static_cast<int>(Key::F1); k <= static_cast<int>(Key::F12); ++k)
    if (Input::GetKeyDown(static_cast<Key>(k))) return static_cast<Key>(k);
  return std::nullopt;
}

void Say(const std::string& message) {
  if (auto* popups = Vintrel::Bramble::Bramble::Instance()) popups->_Show("Hotkey", message);
  engine::Log::Info(message);
}

}  // namespace

std::string IconUnderPointer() {
  const auto* dispatcher = engine::EventDispatcher::current();
  auto* mainUI = engine::SceneObject::Find("MainUI");
  const auto* board = mainUI ? mainUI->GetComponent<PanelIcons>() : nullptr;
  if (!dispatcher || !board || !board->panelIcons) return "";
  for (auto* object = dispatcher->RaycastGraphic(Input::pointerPosition()); object; object = object->parent()) {
    // An icon is a child of a row of the grid, and carries the sound button.
    const auto* row = object->parent();
    if (row && row->parent() == board->panelIcons && object->GetComponent<ButtonSoundEffect>()) return object->name();
  }
  return "";
}

HotkeyBinder::HotkeyBinder(engine::Engine& engine, HotkeySystem system, Hotkeys hotkeys, GlobalHotkeys* grabs,
                           Save save)
    : engine_(engine), system_(system), hotkeys_(std::move(hotkeys)), grabs_(grabs), save_(std::move(save)) {
  engine_.AddModule(this);
  // A folder board listed its folder again: its icons may have gone or come back.
  refreshedHandle_ = BoardWatch::refreshed->Subscribe([this] {
    if (grabs_) Grab();
  });
}

HotkeyBinder::~HotkeyBinder() {
  if (engine::Context::Current()) BoardWatch::refreshed->Unsubscribe(refreshedHandle_);
  engine_.RemoveModule(this);
}

void HotkeyBinder::UseGrabs(GlobalHotkeys* grabs, std::vector<std::string>* problems) {
  grabs_ = grabs;
  Grab(problems);
}

std::vector<HotkeyBinding> HotkeyBinder::BoardBindings(const std::vector<std::string>& icons,
                                                       std::vector<std::string>* problems) {
  const std::set<std::string> has(icons.begin(), icons.end());
  Hotkeys own;
  for (const auto& [icon, chord] : hotkeys_) {
    if (has.contains(icon)) {
      own.emplace(icon, chord);
      skippedLogged_.erase(icon);  // said again should it go again
    } else if (skippedLogged_.insert(icon).second) {
      engine::Log::Info("hotkey " + chord + " for " + icon + ": not grabbed, the board has no icon " + icon);
    }
  }
  return BindingsFrom(own, problems);
}

void HotkeyBinder::Grab(std::vector<std::string>* problems) {
  if (grabs_) grabs_->Bind(BoardBindings(BoardIconNames(), problems));
}

void HotkeyBinder::DispatchUI() {
  if (const auto key = FunctionKeyDown()) TakeKey(*key);
  for (const Key key : {Key::Delete, Key::Backspace})
    if (Input::GetKeyDown(key)) TakeKey(key);
}

bool HotkeyBinder::TakeKey(Key key) {
  const bool bind = key >= Key::F1 && key <= Key::F12;
  if (!bind && key != Key::Delete && key != Key::Backspace) return false;
  const std::string icon = IconUnderPointer();
  if (icon.empty()) return false;
  if (system_ == HotkeySystem::Wayland) {
    Say(WaylandHotkeyNote(icon));
    return true;
  }
  if (bind) {
    const std::string chord = std::string(engine::KeyName(key));
    for (auto it = hotkeys_.begin(); it != hotkeys_.end();) {
      const auto parsed = ParseChord(it->second);
      it = it->first != icon && parsed && ChordName(*parsed) == chord ? hotkeys_.erase(it) : std::next(it);
    }
    hotkeys_[icon] = chord;
  } else if (hotkeys_.erase(icon) == 0) {
    return false;
  }
  // Saved before it is said, so that what the pop-up and the log say is what the file holds.
  Changed();
  Say(bind ? std::string(engine::KeyName(key)) + " plays " + icon + ", also while another window has the focus"
           : icon + " has no hotkey now");
  return true;
}

void HotkeyBinder::Changed() {
  if (save_) save_(hotkeys_);
  Grab();
}

}  // namespace control
