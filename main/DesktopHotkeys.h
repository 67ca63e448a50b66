// The global hotkeys of a window run: the settings file's bindings bound through the desktop
// portal's global shortcuts where the session bus has them (asked for at the start, without
// waiting), else grabbed on X11 (each press or activation plays its icon through the main thread,
// waking the window loop), the bindings the icon menu makes saved back to the settings file, and
// on Wayland without the portal the note that the compositor binds keys to `soundboard play NAME`.
// Each board has hotkeys of its own. Main thread only; made after the scene and gone before the
// Runtime.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "control/GlobalHotkeys.h"
#include "control/HotkeyBinder.h"
#include "control/portal/PortalShortcuts.h"
#include "engine/runtime/Runtime.h"
#include "main/CommandLine.h"

namespace soundboard {

class DesktopHotkeys {
 public:
  // `board`: the key of the shown board's hotkeys in the settings file (kBuiltInBoard, or a
  // folder board's canonical folder); only the hotkeys kept under it are bound and grabbed.
  DesktopHotkeys(engine::Runtime& runtime, const Environment& env, const std::string& board);
  ~DesktopHotkeys();
  DesktopHotkeys(const DesktopHotkeys&) = delete;
  DesktopHotkeys& operator=(const DesktopHotkeys&) = delete;

 private:
  // The portal's answer, on the main thread: its shortcuts, or what the desktop has without them.
  void PortalAnswered(std::optional<unsigned> version);
  // X11 grabs on an X11 window, else (Wayland) the note.
  void WithoutPortal();

  engine::Runtime& runtime_;
  std::string display_;           // DISPLAY, for the grabs' own connection
  bool wayland_ = false;          // WAYLAND_DISPLAY is set
  control::HotkeySystem system_;  // without the portal
  std::optional<std::filesystem::path> file_;
  // Shared (weakly) with the presses the grabs post, which may run after it has gone.
  std::shared_ptr<control::HotkeyBinder> binder_;
  std::unique_ptr<control::PortalShortcuts> portal_;
  std::unique_ptr<control::GlobalHotkeys> grabs_;
  // Shared with the portal's answer, which may come after it has gone.
  std::shared_ptr<DesktopHotkeys*> self_ = std::make_shared<DesktopHotkeys*>(this);
};

}  // namespace soundboard
