// Global hotkeys on X11: passive key grabs on the root window of a connection of our own to the X
// server (not the window's), each chord grabbed four times, with and without CapsLock and NumLock,
// so that the lock keys' state never hides a press. A thread of its own owns the connection:
// it applies new bindings, waits on the connection and a wake descriptor, and calls `fired` for
// each press of a grabbed chord (a key's auto-repeat is not a new press). The GrabKey requests go
// through xcb, whose per-request error replies tell a chord another program holds without
// touching Xlib's process-wide error handler (which the window's SDL uses). Implemented: the
// four modifiers, the engine's keys; not implemented: keyboard layout changes while running (the
// key codes are looked up when bindings change).
#pragma once

#include <memory>
#include <string>

#include "control/GlobalHotkeys.h"

namespace control {

// Null (logged) when the X server of `display` cannot be reached.
std::unique_ptr<GlobalHotkeys> OpenX11Hotkeys(const std::string& display, GlobalHotkeys::Fired fired);

}  // namespace control
