// Binding the global hotkeys through the icon menu's hook.
#include "control/HotkeyBinder.h"

#include <algorithm>
#include <optional>

#include "app/BoardGrid.h"
#include "app/BoardWatch.h"
#include "app/IconHotkeys.h"
#include "app/IconLabel.h"
#include "app/IconSettings.h"
#include "control/BoardCommands.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "popup/Bramble.h"

namespace control {
namespace {

using engine::Key;

void Say(const std::string& message) {
  if (auto* popups = Vintrel::Bramble::Bramble::Instance()) popups->_Show("Hotkey", message);
  engine::Log::Info(message);
}

// A key that types or edits in other programs is theirs unless Ctrl, Alt or Super is held with
// it: a grab of it alone (or with Shift) would take it from every window. Function keys are free.
bool LeavesTypingAlone(const HotkeyChord& chord) {
  if (chord.key >= Key::F1 && chord.key <= Key::F12) return true;
  return (chord.modifiers & (kCtrl | kAlt | kSuper)) != 0;
}

}  // namespace

HotkeyBinder::HotkeyBinder(engine::Engine& engine, HotkeySystem system, Hotkeys hotkeys, GlobalHotkeys* grabs,
                           Save save)
    : engine_(engine), system_(system), hotkeys_(std::move(hotkeys)), grabs_(grabs), save_(std::move(save)) {
  // A folder board listed its folder again: its icons may have gone or come back.
  refreshedHandle_ = BoardWatch::refreshed->Subscribe([this] {
    if (grabs_) Grab();
  });
  auto& hook = IconHotkeys::Current();
  hook.chordOf = [this](const std::string& icon) { return ChordOf(icon); };
  hook.bind = [this](const std::string& icon, const std::string& chord, const std::string& label) {
    Bind(icon, chord, label);
  };
  hook.clear = [this](const std::string& icon, const std::string& label) { Clear(icon, label); };
  hook.takesChords = system_ != HotkeySystem::Wayland;
}

HotkeyBinder::~HotkeyBinder() {
  *self_ = nullptr;
  if (engine::Context::Current()) {
    BoardWatch::refreshed->Unsubscribe(refreshedHandle_);
    auto& hook = IconHotkeys::Current();
    hook.chordOf = nullptr;
    hook.bind = nullptr;
    hook.clear = nullptr;
    hook.takesChords = true;
  }
}

void HotkeyBinder::UseGrabs(GlobalHotkeys* grabs, std::vector<std::string>* problems) {
  grabs_ = grabs;
  Grab(problems);
}

void HotkeyBinder::SetSystem(HotkeySystem system) {
  system_ = system;
  IconHotkeys::Current().takesChords = system_ != HotkeySystem::Wayland;
}

void HotkeyBinder::Assigned(std::map<std::string, std::string> triggers) { assigned_ = std::move(triggers); }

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
  auto bindings = BindingsFrom(own, problems);
  for (auto& binding : bindings) binding.description = "Play " + IconLabel(binding.icon);
  return bindings;
}

void HotkeyBinder::Grab(std::vector<std::string>* problems) {
  if (grabs_) grabs_->Bind(BoardBindings(BoardIconNames(), problems));
}

std::string HotkeyBinder::ChordOf(const std::string& icon) const { return Shown(icon, Unbound::Marked); }

std::string HotkeyBinder::Shown(const std::string& icon, Unbound unbound) const {
  const auto it = hotkeys_.find(icon);
  if (it == hotkeys_.end()) return "";
  const auto chord = ParseChord(it->second);
  const std::string asked = chord ? ChordName(*chord) : it->second;
  if (system_ != HotkeySystem::Portal || !assigned_) return asked;
  const auto trigger = assigned_->find(icon);
  if (trigger == assigned_->end()) return unbound == Unbound::Marked ? asked + " (not bound)" : asked;
  return trigger->second.empty() ? asked : trigger->second;
}

bool HotkeyBinder::TakeGrabbedChord(const HotkeyChord& chord) {
  const auto& take = IconHotkeys::Current().takeChord;
  return take && take(ChordName(chord));
}

void HotkeyBinder::Bind(const std::string& icon, const std::string& text, const std::string& label) {
  if (system_ == HotkeySystem::Wayland) return Say(WaylandHotkeyNote(icon));
  const auto chord = ParseChord(text);
  if (!chord) return Say(text + " cannot be a hotkey");
  const std::string name = ChordName(*chord);
  if (!LeavesTypingAlone(*chord))
    return Say(name + " would take that key from every other program: hold Ctrl with it, or choose F1 to F12");
  const auto icons = BoardIconNames();
  Hotkeys next = hotkeys_;
  for (auto it = next.begin(); it != next.end();) {
    const auto parsed = ParseChord(it->second);
    if (it->first == icon || !parsed || *parsed != *chord) {
      ++it;
    } else if (std::find(icons.begin(), icons.end(), it->first) != icons.end()) {
      return Say(name + " already plays " + IconLabel(it->first));
    } else {
      it = next.erase(it);  // an icon gone from the board gives its chord up
    }
  }
  next[icon] = name;
  const Asked asked{icon, name, label, hotkeys_};
  hotkeys_ = std::move(next);
  if (!grabs_) return Answered(asked, {});
  // Answered on the grabs' thread, taken on the main thread unless the binder has gone.
  grabs_->BindThen(BoardBindings(icons), [engine = &engine_, self = self_, asked](std::vector<HotkeyBinding> refused) {
    engine->Post([self, asked, refused = std::move(refused)] {
      if (*self) (*self)->Answered(asked, refused);
    });
  });
}

void HotkeyBinder::Answered(const Asked& asked, const std::vector<HotkeyBinding>& refused) {
  const bool taken = std::any_of(refused.begin(), refused.end(), [&](const HotkeyBinding& binding) {
    return binding.icon == asked.icon && ChordName(binding.chord) == asked.chord;
  });
  if (taken) {
    // The icon keeps what it had; the others keep what they have now.
    const auto before = asked.before.find(asked.icon);
    if (before != asked.before.end()) hotkeys_[asked.icon] = before->second;
    else hotkeys_.erase(asked.icon);
    Grab();
    const std::string kept = Shown(asked.icon, Unbound::Unmarked);
    const std::string why =
        system_ == HotkeySystem::Portal ? " was not bound by the desktop: " : " is held by another program: ";
    return Say(asked.chord + why + asked.label + (kept.empty() ? " has no hotkey" : " keeps " + kept));
  }
  // Saved before it is said, so that what the pop-up and the log say is what the file holds.
  if (save_) save_(hotkeys_);
  // The desktop may have chosen another trigger than the one asked for: the one it shows is said.
  const std::string shown = Shown(asked.icon, Unbound::Unmarked);
  Say(shown + " plays " + asked.label + ", also while another window has the focus" +
      (shown == asked.chord ? "" : " (the desktop's choice; " + asked.chord + " was asked for)"));
}

void HotkeyBinder::Clear(const std::string& icon, const std::string& label) {
  if (hotkeys_.erase(icon) == 0) return;
  Changed();
  Say(label + " has no hotkey now");
}

void HotkeyBinder::Changed() {
  if (save_) save_(hotkeys_);
  Grab();
}

}  // namespace control
