// Global hotkeys: a key chord per icon that plays it while another window has the focus. The
// chords' text form ("F9", "Ctrl+Alt+B": modifiers Ctrl, Shift, Alt, Super joined by "+" before an
// engine key name, any case), the bindings read from the settings' icon -> chord map, the choice of
// how this desktop can have them (the desktop portal's global shortcuts, X11 grabs, or on Wayland
// without the portal the compositor's own key bindings), and the narrow interface of a binding
// implementation (control/x11/X11Hotkeys.h, control/portal/PortalShortcuts.h). Values and pure
// functions; any thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Key.h"

namespace control {

enum HotkeyModifier : unsigned { kCtrl = 1, kShift = 2, kAlt = 4, kSuper = 8 };

struct HotkeyChord {
  unsigned modifiers = 0;  // HotkeyModifier bits
  engine::Key key = engine::Key::F1;
  friend bool operator==(const HotkeyChord&, const HotkeyChord&) = default;
};

// None for a text that is no chord (an unknown key or modifier, a modifier twice, no key).
std::optional<HotkeyChord> ParseChord(std::string_view text);
// "Ctrl+Shift+Alt+Super+KEY", the modifiers in that order.
std::string ChordName(const HotkeyChord& chord);

struct HotkeyBinding {
  std::string icon;
  HotkeyChord chord;
  // What the desktop is told the binding does ("Play Bell"), where it shows a list of shortcuts;
  // how the binding is named, not what it is: equality leaves it out.
  std::string description = {};
  friend bool operator==(const HotkeyBinding& a, const HotkeyBinding& b) {
    return a.icon == b.icon && a.chord == b.chord;
  }
};
// The settings' map read as bindings, in icon order. An entry whose chord cannot be read, or whose
// chord an earlier icon already has, is left out with its problem in `problems`.
std::vector<HotkeyBinding> BindingsFrom(const std::map<std::string, std::string>& hotkeys,
                                        std::vector<std::string>* problems = nullptr);

// How this run can have global hotkeys. Portal: the desktop portal's global shortcuts on the
// session bus, the desktop choosing the keys in the end; X11: grabs on the X server of DISPLAY;
// Wayland: not at all, the compositor binds keys to commands; None: no window, no display.
enum class HotkeySystem { Portal, X11, Wayland, None };
// Whether the session bus's desktop portal offers the global shortcuts interface (asked for
// asynchronously; None until it answers, and when it errs or there is no bus).
enum class PortalOffer { None, GlobalShortcuts };
// From the window's video driver ("x11", "wayland", ...; empty without a window), whether
// WAYLAND_DISPLAY is set, and what the portal offers: a window with the portal's shortcuts uses
// them, on X11 as on Wayland.
HotkeySystem ChooseHotkeySystem(std::string_view videoDriver, bool waylandDisplay,
                                PortalOffer portal = PortalOffer::None);

// What the app says on Wayland, with the command that plays `icon` (or NAME).
std::string WaylandHotkeyNote(const std::string& icon = "NAME");

class GlobalHotkeys {
 public:
  // Called on the implementation's thread (the I/O loop's) with the binding whose chord was pressed
  // (the portal's: whose shortcut the desktop activated).
  using Fired = std::function<void(const HotkeyBinding& binding)>;
  virtual ~GlobalHotkeys() = default;
  // Replaces every grabbed chord with `bindings`. Any thread; applied soon after, on the
  // implementation's thread (the I/O loop's), which logs a chord it cannot have (another program holds it, the
  // keyboard lacks the key).
  virtual void Bind(std::vector<HotkeyBinding> bindings) = 0;
  // Called on the implementation's thread once bindings are applied, with those it could not have.
  using Answered = std::function<void(std::vector<HotkeyBinding> refused)>;
  // Bind, then `answered`. An implementation that cannot tell a refused chord answers none.
  virtual void BindThen(std::vector<HotkeyBinding> bindings, Answered answered) {
    Bind(std::move(bindings));
    if (answered) answered({});
  }
};

}  // namespace control
