// The tray menu's entries for the run's state, and what a click on each asks for.
#include <gtest/gtest.h>

#include "control/tray/TrayMenu.h"

namespace control::tray {
namespace {

std::string Label(const MenuEntry& entry) {
  // An entry with a "type" property is taken for a separator and shown as "-". Any other must hold
  // a string "label", or at() or std::get throws and the test fails.
  if (auto type = entry.properties.find("type"); type != entry.properties.end()) return "-";
  return std::get<std::string>(entry.properties.at("label"));
}

TEST(TrayMenu, TheEntriesFollowTheWindowTheBoardsAndTheFavouritesView) {
  const TrayState hidden{false, true, {"/boards/Party_mix", "/boards/Work/"}};
  std::vector<std::string> labels;
  for (const auto& entry : MenuEntries(hidden)) labels.push_back(Label(entry));
  // The underscore is doubled because a single one in a menu label marks the access key and would
  // not be shown. The slash at the end of "/boards/Work/" does not leave its label empty.
  EXPECT_EQ(labels, (std::vector<std::string>{"Show window", "Stop all", "-", "Party__mix", "Work", "Favourites", "-",
                                              "Quit"}));
  // Index 5 follows from the list above: window, stop, separator, two boards, then favourites.
  const auto favourites = MenuEntries(hidden)[5];
  EXPECT_EQ(std::get<std::string>(favourites.properties.at("toggle-type")), "checkmark");
  EXPECT_EQ(std::get<std::int32_t>(favourites.properties.at("toggle-state")), 1);

  labels.clear();
  // With no boards their separator goes as well, so no two separators or empty section are left.
  for (const auto& entry : MenuEntries(TrayState{})) labels.push_back(Label(entry));
  EXPECT_EQ(labels, (std::vector<std::string>{"Hide window", "Stop all", "Favourites", "-", "Quit"}));
}

TEST(TrayMenu, EachEntryAsksForItsActionAndIdsTheMenuDoesNotHoldForNothing) {
  const TrayState state{true, false, {"/boards/a", "/boards/b"}};
  struct ClickCase {
    std::int32_t id;
    std::optional<TrayAction> action;
    std::string folder;
  };
  const ClickCase kCases[] = {
      {kWindowId, TrayAction::ToggleWindow, ""},
      {kStopAllId, TrayAction::StopAll, ""},
      {kFavouritesId, TrayAction::ToggleFavourites, ""},
      {kQuitId, TrayAction::Quit, ""},
      {kFirstBoardId + 1, TrayAction::OpenBoard, "/boards/b"},
      {kFirstBoardId + 2, std::nullopt, ""},
      {kFirstBoardId - 1, std::nullopt, ""},
      {kRootId, std::nullopt, ""},
      {kQuitSeparatorId, std::nullopt, ""},
  };
  // Board ids count up from kFirstBoardId in the order of the folders. With two boards, +1 is the
  // second, "/boards/b", while +2 and -1 lie just outside the range and ask for nothing, as do the
  // root and the separator.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const auto clicked = ClickOn(state, c.id);
    ASSERT_EQ(clicked.has_value(), c.action.has_value());
    if (!clicked) continue;
    EXPECT_EQ(clicked->action, *c.action);
    EXPECT_EQ(clicked->folder, c.folder);
  }
}

}  // namespace
}  // namespace control::tray
