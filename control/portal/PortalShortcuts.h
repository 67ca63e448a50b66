// Global hotkeys through the desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts
// on the run's session bus, engine::DesktopBus). It first asks whether the portal has the interface
// (its "version" property, asynchronously, at most kAskSeconds). Each set of bindings gets a session
// of its own: CreateSession, then BindShortcuts with an icon's key as the shortcut's id, its
// description and its chord as the preferred trigger; a portal answers both through its Request
// object's Response signal, which is listened to before the call is made. The old session is closed
// when the next one is made, since a portal need not take a second BindShortcuts in one session.
// The shortcuts the desktop bound, and the triggers it shows for them ("trigger_description", and
// again on ShortcutsChanged), go to the `assigned` hook; a binding it left out is refused.
// Activated for a bound id of the session calls `fired`. Every proxy is made, used and destroyed on
// the bus's loop thread, which runs every hook; nothing blocks there but the bus daemon's match
// rules. Implemented: CreateSession, BindShortcuts, Activated, ShortcutsChanged, Session.Close. Not
// implemented: Deactivated (a play needs the press only), ConfigureShortcuts, ListShortcuts (the
// Response of BindShortcuts carries the same list). Made and destroyed on the main thread; the bus
// must outlive it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/GlobalHotkeys.h"
#include "engine/platform/DesktopBus.h"

namespace control {

// The portal's trigger for a chord, as its shortcut triggers are written: modifiers CTRL, SHIFT,
// ALT and LOGO, then the key's keysym name, joined by "+" ("CTRL+ALT+b", "F9", "LOGO+Page_Up").
std::string PortalTrigger(const HotkeyChord& chord);

class PortalShortcuts : public GlobalHotkeys {
 public:
  // How long the portal has to say whether it offers global shortcuts.
  static constexpr double kAskSeconds = 5;
  // The version of the portal's interface, or none when it does not offer it (no portal, no such
  // interface, an error, no answer in time): said once, soon after it is made.
  using Offered = std::function<void(std::optional<unsigned> version)>;
  // The triggers the desktop shows for the bound shortcuts, by icon (empty when it shows none).
  using Assigned = std::function<void(std::map<std::string, std::string> triggers)>;
  struct Hooks {
    Offered offered;
    Fired fired;
    Assigned assigned;
  };

  PortalShortcuts(engine::DesktopBus& bus, Hooks hooks);
  // Closes the session and ends the proxies on the loop's thread, waiting for it.
  ~PortalShortcuts() override;
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Bound once the portal has said it offers shortcuts, after any set asked for before; a set
  // asked for while another is under way replaces whatever waits behind it.
  void Bind(std::vector<HotkeyBinding> bindings) override;
  // `answered` gets the bindings the desktop did not bind: all of them when it refused or the
  // portal failed; none of them when the portal never offered shortcuts (nothing is bound then).
  void BindThen(std::vector<HotkeyBinding> bindings, Answered answered) override;

 private:
  struct State;
  engine::DesktopBus& bus_;
  std::shared_ptr<State> state_;  // used on the loop's thread only
};

}  // namespace control
