// Binding global hotkeys from the window, through the icon menu: the binder fills in the app's
// IconHotkeys hook while it lives. A chord asked for an icon is refused when another icon of this
// board has it, when it would take a typing key from every other program (a letter, digit or
// editing key without Ctrl or Alt; function keys need nothing), and when the X server refuses the
// grab because another program holds it; a refused chord keeps the icon's old binding. Otherwise
// the bindings are saved and grabbed again, and a pop-up says what happened ("F6 plays Bell"). Only
// the hotkeys of icons the board has are grabbed: one naming an icon the board lacks is kept in
// the settings but skipped, with one log line per icon; a folder board that lists its folder again
// (BoardWatch) has its grabs follow the icons it has now. Through the desktop portal the desktop
// has the last word: the chord asked for is only its preferred trigger, a shortcut it did not bind
// is refused as a held one is, and the menu shows the trigger it says it assigned. On Wayland
// without the portal the pop-up shows the `soundboard play` command to bind in the desktop
// instead, and nothing is bound. Made and destroyed on the main thread; the engine must outlive it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/GlobalHotkeys.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace control {

class HotkeyBinder {
 public:
  // The settings' icon -> chord map, written back whole on each change.
  using Hotkeys = std::map<std::string, std::string>;
  using Save = std::function<void(const Hotkeys&)>;

  // `grabs` may be null (Wayland, or an X server that cannot be reached); it is not owned.
  HotkeyBinder(engine::Engine& engine, HotkeySystem system, Hotkeys hotkeys, GlobalHotkeys* grabs, Save save);
  ~HotkeyBinder();
  HotkeyBinder(const HotkeyBinder&) = delete;
  HotkeyBinder& operator=(const HotkeyBinder&) = delete;

  // Grabs the board's bindings now and again after each change (null: none); not owned.
  // `problems` get the chords that cannot be read or are taken twice.
  void UseGrabs(GlobalHotkeys* grabs, std::vector<std::string>* problems = nullptr);
  // The system in use from now on, once the portal has answered (what is said, and whether the
  // menu waits for a chord, follow it).
  void SetSystem(HotkeySystem system);
  // What the desktop shows for each shortcut it bound, by icon ("Shift+F9"), replacing what it said
  // before; an empty text shows the chord asked for, and an icon left out shows its chord as not
  // bound.
  void Assigned(std::map<std::string, std::string> triggers);

  // Makes `chord` (a chord's text) play `icon`, named `label` in what is said; with grabs, the
  // outcome is known (saved and said) once the X server has answered, in a later frame.
  void Bind(const std::string& icon, const std::string& chord, const std::string& label);
  // Takes the icon's hotkey away (saved, grabbed again, said); nothing when it has none.
  void Clear(const std::string& icon, const std::string& label);
  // The icon's chord as the menu shows it (the trigger the desktop assigned, where it said one;
  // "Ctrl+F6 (not bound)" for one the desktop left out), or "" when it has none.
  std::string ChordOf(const std::string& icon) const;
  // A grabbed chord pressed while the window has the focus: true when a menu waiting for a chord
  // took it (it does not play then).
  static bool TakeGrabbedChord(const HotkeyChord& chord);

  const Hotkeys& hotkeys() const { return hotkeys_; }
  // The bindings of `hotkeys()` whose icon the board has (`icons`), in icon order; the others
  // are logged once each (`problems` get the chords that cannot be read or are taken twice).
  std::vector<HotkeyBinding> BoardBindings(const std::vector<std::string>& icons,
                                           std::vector<std::string>* problems = nullptr);

 private:
  // A binding asked for and not answered by the X server yet.
  struct Asked {
    std::string icon, chord, label;
    Hotkeys before;  // the bindings it replaced
  };

  enum class Unbound { Marked, Unmarked };
  std::string Shown(const std::string& icon, Unbound unbound) const;
  void Changed();
  void Grab(std::vector<std::string>* problems = nullptr);
  void Answered(const Asked& asked, const std::vector<HotkeyBinding>& refused);

  engine::Engine& engine_;
  HotkeySystem system_;
  Hotkeys hotkeys_;
  std::optional<std::map<std::string, std::string>> assigned_;  // the desktop's triggers, by icon, once said
  GlobalHotkeys* grabs_;
  Save save_;
  std::set<std::string> skippedLogged_;          // icons the board lacks, each said once
  engine::Event<>::Handle refreshedHandle_ = 0;  // the folder board's new listings
  // Shared with the answers the grabs post, which may come after the binder has gone.
  std::shared_ptr<HotkeyBinder*> self_ = std::make_shared<HotkeyBinder*>(this);
};

}  // namespace control
