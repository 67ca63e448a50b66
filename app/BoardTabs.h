// The tabs of a board made from a folder, on the tab bar across the top of "MainUI": one button
// per tab (the top-level files first, then one per sub-folder). A tab is a view of its own: its
// icons are handed to PanelIcons as the grid's names, so the grid, the holds and the favourites
// work as on the built-in board; every icon of the board is handed over too, for a name filter to
// search across the tabs. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/reflect/TypeBuilderFwd.h"

class PanelIcons;

namespace engine {
class ScrollRect;
}

class BoardTabs : public engine::Behaviour {
 public:
  std::string boardName;           // the title of the tab of the top-level files
  std::vector<std::string> tabs;   // tab keys (board::TabKey) in order; "" is the top-level files
  std::vector<std::string> icons;  // every icon key, tab by tab in the order of `tabs`
  PanelIcons* panel = nullptr;
  engine::SceneObject* tabsContent = nullptr;  // the tab buttons' container
  engine::SceneObject* textEmpty = nullptr;    // shown while the board has no icons at all
  engine::ScrollRect* gridScroll = nullptr;    // the grid's scrolling viewport

  // Bound to each tab's button: shows the icons of the tab of that key (leaving the favourites
  // view). An unknown key is logged and changes nothing.
  void ShowTab(std::string tab);
  // The tab shown (or last shown, while the favourites view is up).
  const std::string& currentTab() const { return current_; }
  // The keys of the icons of the tab of key `tab`, in board order.
  std::vector<std::string> IconsOf(std::string_view tab) const;

  // A running board takes a new listing's tabs and icons: the tab shown stays (the first tab
  // when it has gone), the favourites view stays up when it was, and the grid keeps its scroll
  // offset once it has been laid out again.
  void Refresh(std::vector<std::string> newTabs, std::vector<std::string> newIcons);

  static void Describe(engine::TypeBuilder<BoardTabs>& type);

 protected:
  void Start() override;

 private:
  void BuildTabButtons();
  void MarkCurrentTab();
  engine::Routine RestoreScroll(float offset);

  std::string current_;
};
