// Key names: one table in enum order, read both ways.
#include "engine/input/Key.h"

#include <array>

namespace engine {
namespace {

// Translates between keys and names through one array indexed by the enum's value. KeyName reads
// it directly, while KeyFromName scans it and turns the matching index back into a key, so both
// depend on the shared order.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "Escape", "Return", "Space",    "Backspace", "Tab",  "Delete", "Left", "Right", "Up",   "Down",  "Home",
    "End",    "PageUp", "PageDown", "F1",        "F2",   "F3",     "F4",   "F5",    "F6",   "F7",    "F8",
    "F9",     "F10",    "F11",      "F12",       "A",    "B",      "C",    "D",     "E",    "F",     "G",
    "H",      "I",      "J",        "K",         "L",    "M",      "N",    "O",     "P",    "Q",     "R",
    "S",      "T",      "U",        "V",         "W",    "X",      "Y",    "Z",     "Num0", "Num1",  "Num2",
    "Num3",   "Num4",   "Num5",     "Num6",      "Num7", "Num8",   "Num9", "Menu",  "Ctrl", "Shift",
};
// A missing name leaves an empty last entry and fails here, but two swapped names in the middle
// pass.
static_assert(kNames.back() == "Shift", "the name table must follow the enum");

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

// The digit shortcut needs Num0 to Num9 in a row: "7" gives Num0 + 7. The scan skips modifiers, so
// "ctrl" gives none.
std::optional<Key> KeyFromName(std::string_view name) {
  // A lone digit names its key, as a person would write it ("2" is Num2).
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (!IsModifier(static_cast<Key>(i)) && SameIgnoringCase(kNames[i], name)) return static_cast<Key>(i);
  return std::nullopt;
}

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // A negative value turns into a huge index in the cast, so this one test covers both ends.
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

}  // namespace engine
