// Chord texts, bindings from the settings, and the choice of hotkey system.
#include "control/GlobalHotkeys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace control {
namespace {

// The order here is the order in which ChordName writes modifiers, so a chord has one spelling
// however it was typed.
constexpr std::array<std::pair<HotkeyModifier, std::string_view>, 4> kModifiers = {
    {{kCtrl, "Ctrl"}, {kShift, "Shift"}, {kAlt, "Alt"}, {kSuper, "Super"}}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Each part before a '+' must be a modifier, and what follows the last '+' is the key:
// "Ctrl+Alt+B" sets two bits and looks up "B". An empty part, as in "Ctrl++B", matches no modifier
// and is refused.
std::optional<HotkeyChord> ParseChord(std::string_view text) {
  HotkeyChord chord;
  for (;;) {
    const auto plus = text.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view part = text.substr(0, plus);
    bool known = false;
    for (const auto& [bit, name] : kModifiers) {
      if (!SameIgnoringCase(part, name)) continue;
      // A repeated modifier, as in "Ctrl+Ctrl+B", makes the whole text invalid.
      if (chord.modifiers & bit) return std::nullopt;
      chord.modifiers |= bit;
      known = true;
    }
    if (!known) return std::nullopt;
    text.remove_prefix(plus + 1);
  }
  const auto key = engine::KeyFromName(text);
  if (!key) return std::nullopt;
  chord.key = *key;
  return chord;
}

std::string ChordName(const HotkeyChord& chord) {
  std::string name;
  for (const auto& [bit, text] : kModifiers)
    if (chord.modifiers & bit) name += std::string(text) + "+";
  return name + std::string(engine::KeyName(chord.key));
}

// The map is walked in order of icon name, so when two icons want one chord, the name that sorts
// first keeps it. A refused entry is skipped even when `problems` is null.
std::vector<HotkeyBinding> BindingsFrom(const std::map<std::string, std::string>& hotkeys,
                                        std::vector<std::string>* problems) {
  std::vector<HotkeyBinding> bindings;
  for (const auto& [icon, text] : hotkeys) {
    const auto chord = ParseChord(text);
    if (!chord) {
      if (problems)
        problems->push_back("hotkey '" + text + "' of " + icon + " is not a key (expected e.g. F9 or Ctrl+Alt+B)");
      continue;
    }
    // Parsed chords are compared, not texts, so "Alt+Ctrl+B" clashes with "Ctrl+Alt+B".
    const auto taken = std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) { return b.chord == *chord; });
    if (taken != bindings.end()) {
      if (problems)
        problems->push_back("hotkey " + ChordName(*chord) + " of " + icon + " is " + taken->icon + "'s already");
      continue;
    }
    bindings.push_back({icon, *chord});
  }
  return bindings;
}

HotkeySystem ChooseHotkeySystem(std::string_view videoDriver, bool waylandDisplay, PortalOffer portal) {
  HotkeySystem system = HotkeySystem::None;
  // The driver is tested before the display: an "x11" run inside a Wayland session gets X11,
  // although waylandDisplay is true.
  if (videoDriver == "x11") system = HotkeySystem::X11;
  else if (videoDriver == "wayland" || waylandDisplay) system = HotkeySystem::Wayland;
  // The portal replaces X11 or Wayland when it offers global shortcuts, but a run with neither
  // stays at None.
  if (system != HotkeySystem::None && portal == PortalOffer::GlobalShortcuts) return HotkeySystem::Portal;
  return system;
}

std::string WaylandHotkeyNote(const std::string& icon) {
  return "On Wayland global hotkeys are the compositor's job: bind a key in your desktop's keyboard settings to "
         "the command  soundboard play " +
         icon;
}

}  // namespace control
