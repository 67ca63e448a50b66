// Keyboard keys the engine knows, with their names as written in scripts and settings
// ("Escape", "Return", "F5", "A"). Plain values; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class Key {
  Escape,
  Return,
  Space,
  Backspace,
  Tab,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  // The context-menu key of a PC keyboard.
  Menu,
  // Either Ctrl key, and either Shift key. Modifiers: scripts write them as prefixes ("ctrl+space",
  // "shift+tab"), and KeyFromName does not name them, so that neither is a chord's key on its own.
  Ctrl,
  Shift,
};

inline constexpr int kKeyCount = static_cast<int>(Key::Shift) + 1;

// Whether `key` is a modifier (Ctrl, Shift).
constexpr bool IsModifier(Key key) { return key == Key::Ctrl || key == Key::Shift; }

// The key named `name`, compared without regard to case ("escape" == "Escape"), a lone digit naming
// its key ("2" == "Num2"); none when unknown or a modifier.
std::optional<Key> KeyFromName(std::string_view name);
// The canonical name of a key ("Escape", "F1", "A", "Num0").
std::string_view KeyName(Key key);

}  // namespace engine
