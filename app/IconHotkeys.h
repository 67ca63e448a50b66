// The global hotkeys as the icon menu sees them: a hook that whoever binds hotkeys in this run fills
// in (control's HotkeyBinder, for as long as it lives), since the app's components cannot reach
// control. Empty members mean this run binds no hotkeys (a headless run, no display); the menu then
// says so instead of offering a binding. The binder also hands the menu a chord pressed while the
// menu waits for one and the X server's grab took the press from the window. Per context; main
// thread only.
#pragma once

#include <functional>
#include <string>

struct IconHotkeys {
  // The icon's chord ("Ctrl+F6"), or "" when it has none.
  std::function<std::string(const std::string& icon)> chordOf;
  // Asks for `chord` (ChordName form) to play `icon`, named `label` in what is said. The outcome is
  // said in a pop-up, at once or once the X server answered; a refused chord keeps the old binding.
  std::function<void(const std::string& icon, const std::string& chord, const std::string& label)> bind;
  // Takes the icon's hotkey away, saying so.
  std::function<void(const std::string& icon, const std::string& label)> clear;
  // False where this run cannot grab keys (Wayland): the menu then asks `bind` at once with no
  // chord, and the binder says how to bind the icon in the desktop instead.
  bool takesChords = true;

  // Set by the icon menu while it waits for a chord: true when it took `chord`.
  std::function<bool(const std::string& chord)> takeChord;

  bool available() const { return chordOf && bind && clear; }

  static IconHotkeys& Current();
};
