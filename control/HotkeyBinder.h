// Binding global hotkeys in the window: with the pointer over an icon, a function key (F1 to F12)
// makes that key the icon's global hotkey (taken from any icon that had it), and Delete or
// Backspace takes the icon's hotkey away; a pop-up says what happened, the bindings are saved and
// grabbed again. On Wayland the pop-up shows the `soundboard play` command to bind in the
// desktop instead, and nothing is bound. An engine module: it looks at each frame's keys after the
// UI's pointer step. Made and destroyed on the main thread; the engine must outlive it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "control/GlobalHotkeys.h"
#include "engine/core/Engine.h"

namespace control {

class HotkeyBinder : public engine::EngineModule {
 public:
  // The settings' icon -> chord map, written back whole on each change.
  using Hotkeys = std::map<std::string, std::string>;
  using Save = std::function<void(const Hotkeys&)>;

  // `grabs` may be null (Wayland, or an X server that cannot be reached); it is not owned.
  HotkeyBinder(engine::Engine& engine, HotkeySystem system, Hotkeys hotkeys, GlobalHotkeys* grabs, Save save);
  ~HotkeyBinder() override;
  HotkeyBinder(const HotkeyBinder&) = delete;
  HotkeyBinder& operator=(const HotkeyBinder&) = delete;

  void DispatchUI() override;
  const Hotkeys& hotkeys() const { return hotkeys_; }

 private:
  void Changed();

  engine::Engine& engine_;
  HotkeySystem system_;
  Hotkeys hotkeys_;
  GlobalHotkeys* grabs_;
  Save save_;
};

// The icon of the board under the pointer (its name), or "" when the pointer is on none.
std::string IconUnderPointer();

}  // namespace control
