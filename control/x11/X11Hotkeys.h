// Global hotkeys on X11: passive key grabs on the root window of a connection of our own to the X
// server (not the window's), each chord grabbed four times, with and without CapsLock and NumLock,
// so that the lock keys' state never hides a press. The connection is a source of the run's I/O
// loop, whose thread alone uses it: it applies new bindings, reads the key events and calls `fired`
// for each press of a grabbed chord (a key's auto-repeat is not a new press). The GrabKey requests go
// through xcb, whose per-request error replies tell a chord another program holds without
// touching Xlib's process-wide error handler (which the window's SDL uses). Implemented: the
// four modifiers, the engine's keys; not implemented: keyboard layout changes while running (the
// key codes are looked up when bindings change).
#pragma once

#include <memory>
#include <string>

#include "control/GlobalHotkeys.h"
#include "engine/platform/IoLoop.h"

namespace control {

// Null (logged) when the X server of `display` cannot be reached. `loop` must outlive the hotkeys;
// `fired` runs on its thread.
std::unique_ptr<GlobalHotkeys> OpenX11Hotkeys(engine::IoLoop& loop, const std::string& display,
                                              GlobalHotkeys::Fired fired);

}  // namespace control
