// The tabs of a board made from a folder, on the tab bar across the top of "MainUI": one button
// per tab (the top-level files first, then one per sub-folder). A tab is a view of its own: its
// icons are handed to PanelIcons as the grid's names, so the grid, the holds and the favourites
// work as on the built-in board; every icon of the board is handed over too, for a name filter to
// search across the tabs. Tabs wider than the bar scroll across it (wheel, drag), and an arrow at
// each end of the bar, shown while tabs lie beyond that end, scrolls it by a page; the tab shown is
// scrolled into view whenever it changes. Main thread only.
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

  // Bound to the arrows: -1 brings the last tab cut off at the left end to the right end, +1 the
  // first one cut off at the right end to the left end (clear of the arrows).
  void ScrollTabs(int direction);
  // Scrolls the bar by the least that shows the tab button `tab` whole, clear of the arrows; true
  // when it moved. The keyboard's focus on a tab follows it this way too.
  bool ScrollTabIntoView(const engine::SceneObject& tab);
  // The arrows' width: a tab is in view when it is that far from the ends of the bar.
  static constexpr float kArrowWidth = 72.0f;

  static void Describe(engine::TypeBuilder<BoardTabs>& type);

 protected:
  void Start() override;
  void Update() override;

 private:
  void BuildTabButtons();
  void BuildArrows();
  void MarkCurrentTab();
  engine::ScrollRect* BarScroll() const;
  engine::Routine RestoreScroll(float offset);
  // Once the frame's layout has placed the buttons, the tab shown is scrolled into view.
  engine::Routine ShowCurrentTab();

  std::string current_;
  engine::SceneObject* arrowLeft_ = nullptr;
  engine::SceneObject* arrowRight_ = nullptr;
};
