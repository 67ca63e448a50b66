// The icon grid on the object "MainUI": builds the full grid (three icons a row, cell size from
// the screen's physical width) 0.1 s after each enabling, its first screen's pictures made during
// that wait, and the favourites grid; toggles
// favourites. Icons are copies of the templates at "Buttons/" + name; a name filter narrows either
// grid. An icon draws, and the filter matches, the label its settings give it (IconSettings.h), from
// the moment it is set. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Routine.h"
#include "engine/reflect/TypeBuilderFwd.h"

class BoardGrid;

class PanelIcons : public engine::Behaviour {
 public:
  std::vector<std::string> buttons1;
  engine::SceneObject* iconsRow = nullptr;
  engine::SceneObject* panelIcons = nullptr;
  static inline engine::PerContext<std::vector<std::string>> favIcons;
  engine::SceneObject* exitFavsIcon = nullptr;
  engine::SceneObject* displayFavsIcon = nullptr;
  engine::SceneObject* textInfo = nullptr;
  // Shown in place of the grid when the name filter leaves the view without an icon.
  engine::SceneObject* textNoMatch = nullptr;
  // A folder board's every icon, tab by tab (BoardTabs keeps it): a filter on the tab view searches
  // them all, each label naming its tab, while `buttons1` stays the tab shown. Empty on the
  // built-in board, whose filter narrows `buttons1`.
  std::vector<std::string> searchIcons;

  // The cell rule: wider than 4.0 inches gives a whole-number sixth of the width, otherwise a
  // 4.5th (exactly 4.0 inches included).
  static float CellSizeFor(int widthPixels, float dpi);

  void ToggleFavsIcon(std::string name);
  void LoadFavIcons();
  void DisplayFavIcons();
  void ExitFavIcons();

  // Narrows the views to the icons whose label contains `filter` (see NameFilter.h; empty: every
  // icon) and rebuilds the view shown.
  void SetNameFilter(std::string filter);
  const std::string& nameFilter() const { return nameFilter_; }

  static void Describe(engine::TypeBuilder<PanelIcons>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine FirstLoadIcons();
  // Makes the first screen's icons ready to be drawn while the grid waits: a copy of each template
  // at the cell size is handed to the renderer (UiSystem::PrepareToDraw), then destroyed.
  engine::Routine PrepareFirstIcons();
  void LoadIcons();
  float GetDPI();
  float CellSize();
  void ClearGrid();
  // Clears the grid and answers the cell size; none (logged) when the scene lacks the grid objects.
  std::optional<float> StartGrid();
  engine::SceneObject* AddRow(float cell);
  // False (logged) when the name's template cannot be used.
  bool AddIcon(const std::string& name, engine::SceneObject* row, float cell);
  // Three icons to a row, the last row partial; a row is kept only when it holds an icon.
  void AddIcons(const std::vector<std::string>& names, float cell);
  // The folder board's grid beside this component, which makes only the rows in sight; null on the
  // built-in board, whose grid is built whole here.
  BoardGrid* Grid() const;
  void ShowOnGrid(BoardGrid& grid, const std::vector<std::string>& names, bool tabInLabels = false);
  void ShowNoMatch();

  // An icon's settings changed: a new label is drawn on its icon and matched by the filter.
  void Relabel(const std::string& key);

  engine::SceneObject* iR = nullptr;  // the row being filled while a grid is built
  std::string nameFilter_;
  bool favsShown_ = false;                    // the view last built is the favourites
  std::optional<std::uint64_t> labelsWatch_;  // the subscription to IconSettings::changed
  // The label of the settings each changed icon was last drawn with, so that a change of its mode
  // or volume alone rebuilds nothing.
  std::map<std::string, std::optional<std::string>> shownLabels_;
};
