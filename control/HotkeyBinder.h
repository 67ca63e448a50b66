// Binding global hotkeys in the window: with the pointer over an icon, a function key (F1 to F12)
// makes that key the icon's global hotkey (taken from any icon that had it), and Delete or
// Backspace takes the icon's hotkey away; a pop-up says what happened, the bindings are saved and
// grabbed again. Only the hotkeys of icons the board has are grabbed: one naming an icon the board
// lacks is kept in the settings but skipped, with one log line per icon; a folder board that
// lists its folder again (BoardWatch) has its grabs follow the icons it has now. On Wayland the pop-up shows the
// `soundboard play` command to bind in the desktop instead, and nothing is bound. An engine module: it looks at each
// frame's keys after the UI's pointer step. Made and destroyed on the main thread; the engine must outlive it.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/GlobalHotkeys.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"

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

  // Grabs the board's bindings now and again after each change (null: none); not owned.
  // `problems` get the chords that cannot be read or are taken twice.
  void UseGrabs(GlobalHotkeys* grabs, std::vector<std::string>* problems = nullptr);
  void DispatchUI() override;
  // What a press of `key` does in the window: over an icon, a function key binds it and Delete or
  // Backspace unbinds it (on Wayland: the note). True when the key did that, false when it means
  // nothing here (no icon under the pointer, another key). A grabbed key never reaches the
  // window, so its presses come here from the grab while the window has the focus.
  bool TakeKey(engine::Key key);
  const Hotkeys& hotkeys() const { return hotkeys_; }
  // The bindings of `hotkeys()` whose icon the board has (`icons`), in icon order; the others
  // are logged once each (`problems` get the chords that cannot be read or are taken twice).
  std::vector<HotkeyBinding> BoardBindings(const std::vector<std::string>& icons,
                                           std::vector<std::string>* problems = nullptr);

 private:
  void Changed();
  void Grab(std::vector<std::string>* problems = nullptr);

  engine::Engine& engine_;
  HotkeySystem system_;
  Hotkeys hotkeys_;
  GlobalHotkeys* grabs_;
  Save save_;
  std::set<std::string> skippedLogged_;          // icons the board lacks, each said once
  engine::Event<>::Handle refreshedHandle_ = 0;  // the folder board's new listings
};

// The icon of the board under the pointer (its name), or "" when the pointer is on none.
std::string IconUnderPointer();

}  // namespace control
