// The global hotkeys of a window run: the settings file's bindings grabbed on X11 (each press
// plays its icon through the main thread, waking the window loop), the bindings the icon menu makes
// saved back to the settings file, and on Wayland the note that the compositor binds keys
// to `soundboard play NAME`. Each board has hotkeys of its own. Main thread only; made after the scene and gone before
// the Runtime.
#pragma once

#include <memory>
#include <string>

#include "control/GlobalHotkeys.h"
#include "control/HotkeyBinder.h"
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
  // Shared (weakly) with the presses the grabs post, which may run after it has gone.
  std::shared_ptr<control::HotkeyBinder> binder_;
  std::unique_ptr<control::GlobalHotkeys> grabs_;
};

}  // namespace soundboard
