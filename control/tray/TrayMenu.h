// The tray item's menu as a tray host reads it: its entries, their ids and properties, for the
// state of the run (window shown, favourites view, the last boards opened). Values only, any
// thread; TrayItem exports it on the session bus.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace control::tray {

// What the menu shows.
struct TrayState {
  bool windowShown = true;
  bool favouritesShown = false;
  // Canonical folders, newest first.
  std::vector<std::string> recentBoards;
  friend bool operator==(const TrayState&, const TrayState&) = default;
};

// What a click on an entry asks for.
enum class TrayAction { ToggleWindow, StopAll, OpenBoard, ToggleFavourites, Quit };

// An entry's property value: a string, a number or a flag.
using MenuValue = std::variant<std::string, std::int32_t, bool>;

struct MenuEntry {
  std::int32_t id = 0;
  std::map<std::string, MenuValue> properties;
};

// The ids of the fixed entries; the boards follow from kFirstBoardId on, in the list's order.
inline constexpr std::int32_t kRootId = 0;
inline constexpr std::int32_t kWindowId = 1;
inline constexpr std::int32_t kStopAllId = 2;
inline constexpr std::int32_t kBoardsSeparatorId = 3;
inline constexpr std::int32_t kFavouritesId = 4;
inline constexpr std::int32_t kQuitSeparatorId = 5;
inline constexpr std::int32_t kQuitId = 6;
inline constexpr std::int32_t kFirstBoardId = 100;

// The top level's entries in order: the window's entry, "Stop all", a separator and the boards
// (when there are any), "Favourites" (a checkmark, on while the view shows), a separator, "Quit".
std::vector<MenuEntry> MenuEntries(const TrayState& state);

// The label of a board's entry: the folder's name, its underscores doubled (a single one would
// mark the access key).
std::string BoardLabel(const std::string& folder);

struct ClickedEntry {
  TrayAction action;
  std::string folder;  // OpenBoard: the board's folder
};
// What a click on entry `id` asks for in `state`; none for an id the menu does not hold.
std::optional<ClickedEntry> ClickOn(const TrayState& state, std::int32_t id);

}  // namespace control::tray
