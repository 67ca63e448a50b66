/*
 * Turns the state of the run into the tray menu's entries and turns a clicked id back into an
 * action. Both directions work from the same TrayState and the same ids, so a board's id is its
 * index in the list plus kFirstBoardId. Nothing is stored here, so a caller must resolve a click
 * against the state whose entries it showed.
 */
#include "control/tray/TrayMenu.h"

#include <filesystem>

namespace control::tray {
namespace {

MenuEntry Item(std::int32_t id, std::string label) { return {id, {{"label", std::move(label)}}}; }
MenuEntry Separator(std::int32_t id) { return {id, {{"type", std::string("separator")}}}; }

}  // namespace

std::string BoardLabel(const std::string& folder) {
  auto path = std::filesystem::path(folder);
  // A path ending in a slash has no filename, so "/a/kit/" takes the parent's and gives "kit". For
  // "/" that is empty too, and the whole text is used.
  std::string name = (path.has_filename() ? path.filename() : path.parent_path().filename()).string();
  if (name.empty()) name = folder;
  std::string label;
  for (char c : name) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

std::vector<MenuEntry> MenuEntries(const TrayState& state) {
  std::vector<MenuEntry> entries;
  entries.push_back(Item(kWindowId, state.windowShown ? "Hide window" : "Show window"));
  entries.push_back(Item(kStopAllId, "Stop all"));
  if (!state.recentBoards.empty()) {
    entries.push_back(Separator(kBoardsSeparatorId));
    for (std::size_t i = 0; i < state.recentBoards.size(); ++i)
      entries.push_back(Item(kFirstBoardId + static_cast<std::int32_t>(i), BoardLabel(state.recentBoards[i])));
  }
  auto favourites = Item(kFavouritesId, "Favourites");
  favourites.properties["toggle-type"] = std::string("checkmark");
  favourites.properties["toggle-state"] = std::int32_t{state.favouritesShown ? 1 : 0};
  entries.push_back(std::move(favourites));
  entries.push_back(Separator(kQuitSeparatorId));
  entries.push_back(Item(kQuitId, "Quit"));
  return entries;
}

std::optional<ClickedEntry> ClickOn(const TrayState& state, std::int32_t id) {
  switch (id) {
    case kWindowId: return ClickedEntry{TrayAction::ToggleWindow, {}};
    case kStopAllId: return ClickedEntry{TrayAction::StopAll, {}};
    case kFavouritesId: return ClickedEntry{TrayAction::ToggleFavourites, {}};
    case kQuitId: return ClickedEntry{TrayAction::Quit, {}};
    default: break;
  }
  // The lower bound is tested first, so the subtraction cannot go negative before the cast. With
  // two boards, 101 is valid and 102 is not.
  if (id >= kFirstBoardId && static_cast<std::size_t>(id - kFirstBoardId) < state.recentBoards.size())
    return ClickedEntry{TrayAction::OpenBoard, state.recentBoards[static_cast<std::size_t>(id - kFirstBoardId)]};
  return std::nullopt;
}

}  // namespace control::tray
