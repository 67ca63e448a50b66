// The icon grid: the cell rule, building and rebuilding, names, missing templates.
#include <gtest/gtest.h>

#include "app/PanelIcons.h"
#include "support/AppFixture.h"

using engine::SceneObject;

namespace {

struct CellCase {
  int width;
  float dpi;
  float cell;
};
const CellCase kCellCases[] = {
    {1080, 420, 240.0f},     // 2.57 in: w / 4.5
    {1536, 264, 256.0f},     // 5.82 in: w / 6, whole number
    {1000, 160, 166.0f},     // 6.25 in: truncated, not 166.67
    {640, 160, 640 / 4.5f},  // exactly 4.0 in: still w / 4.5
    {641, 160, 106.0f},      // just wider than 4.0 in: the whole-number sixth
};

TEST(PanelIconsCellTest, CellSizeFollowsPhysicalWidth) {
  for (const auto& c : kCellCases) {
    SCOPED_TRACE(c.width);
    EXPECT_FLOAT_EQ(PanelIcons::CellSizeFor(c.width, c.dpi), c.cell);
  }
}

class PanelIconsTest : public AppFixture {
 protected:
  SceneObject* Content() { return &Find("MainUI")->transform().Find("Viewport/Content")->gameObject(); }
  PanelIcons* Panel() { return Find("MainUI")->GetComponent<PanelIcons>(); }
  std::vector<std::vector<std::string>> Grid() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : Content()->children()) {
      rows.emplace_back();
      for (const auto& icon : row->children()) rows.back().push_back(icon->name());
    }
    return rows;
  }
};

TEST_F(PanelIconsTest, GridIsBuiltTenthOfSecondAfterEnableWithExactNamesAndCellSizes) {
  Start("grid");
  Frames(5);  // 5/60 s: not yet
  EXPECT_TRUE(Content()->children().empty());
  Frames(1);
  const std::vector<std::vector<std::string>> expected = {{"a", "b", "c"}, {"d", "e", "f"}};
  EXPECT_EQ(Grid(), expected);
  Frames(1);  // layout
  const float cell = PanelIcons::CellSizeFor(1080, 420);
  for (const auto& row : Content()->children()) {
    EXPECT_FLOAT_EQ(row->GetComponent<engine::RectTransform>()->size().y, cell);
    for (const auto& icon : row->children()) {
      const auto size = icon->GetComponent<engine::RectTransform>()->size();
      EXPECT_FLOAT_EQ(size.x, cell);
      EXPECT_FLOAT_EQ(size.y, cell);
    }
  }
  // Icons of a row sit side by side.
  const auto& row0 = Content()->children()[0]->children();
  EXPECT_FLOAT_EQ(CentreOf(row0[1].get()).x - CentreOf(row0[0].get()).x, cell);
}

TEST_F(PanelIconsTest, RebuildingLeavesExactlyOneGrid) {
  Start("grid");
  Seconds(0.2);
  Panel()->ExitFavIcons();
  Panel()->ExitFavIcons();  // twice in one frame
  Frames(1);
  EXPECT_EQ(Grid().size(), 2u);
  // Re-enabling rebuilds after 0.1 s, again leaving one grid.
  Panel()->SetEnabled(false);
  Panel()->SetEnabled(true);
  Seconds(0.2);
  EXPECT_EQ(Grid().size(), 2u);
}

TEST_F(PanelIconsTest, EmptyListGivesEmptyGridAndHidesInfo) {
  Start("grid");
  Find("MainUI")->transform().Find("TextInfo")->gameObject().SetActive(true);
  Panel()->buttons1.clear();
  Seconds(0.2);
  EXPECT_TRUE(Content()->children().empty());
  EXPECT_FALSE(Find("MainUI")->transform().Find("TextInfo")->gameObject().activeSelf());
}

TEST_F(PanelIconsTest, MissingTemplateIsLoggedWithItsPathAndSkipped) {
  Start("grid");
  Panel()->buttons1 = {"a", "nosuch", "c"};
  Seconds(0.2);
  const std::vector<std::vector<std::string>> expected = {{"a", "c"}};
  EXPECT_EQ(Grid(), expected);
  EXPECT_TRUE(engine::Log::Contains("Buttons/nosuch"));
}

// Both grids place the icons that could be made three to a row; a name without a template leaves
// neither a gap nor an empty row.
struct MissingTemplateCase {
  const char* what;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> grid;
};
const MissingTemplateCase kMissingTemplateCases[] = {
    {"a whole row of missing names", {"a", "b", "c", "x", "y", "z", "d"}, {{"a", "b", "c"}, {"d"}}},
    {"gaps close up", {"a", "x", "b", "c", "", "d", "e"}, {{"a", "b", "c"}, {"d", "e"}}},
    {"a missing last name", {"a", "b", "c", "x"}, {{"a", "b", "c"}}},
    {"no name has a template", {"x", ""}, {}},
};

TEST_F(PanelIconsTest, NamesWithoutTemplatesLeaveNoEmptyRowsInEitherGrid) {
  Start("grid");
  Seconds(0.2);
  for (const auto& c : kMissingTemplateCases) {
    SCOPED_TRACE(c.what);
    Panel()->buttons1 = c.names;
    Panel()->ExitFavIcons();
    EXPECT_EQ(Grid(), c.grid) << "full grid";
    PanelIcons::favIcons = c.names;
    Panel()->DisplayFavIcons();
    EXPECT_EQ(Grid(), c.grid) << "favourites grid";
  }
}

TEST_F(PanelIconsTest, NameFilterRebuildsTheViewShownAndFallsBackToNamesWithoutLabels) {
  Start("grid");
  Seconds(0.2);
  // The fixture's icons carry no text: the filter reads their names.
  Panel()->SetNameFilter("E");
  EXPECT_EQ(Grid(), (std::vector<std::vector<std::string>>{{"e"}}));
  PanelIcons::favIcons = std::vector<std::string>{"a", "b", "c", "d"};
  Panel()->DisplayFavIcons();
  EXPECT_TRUE(Grid().empty()) << "the filter stays across views";
  Panel()->SetNameFilter("");
  EXPECT_EQ(Grid(), (std::vector<std::vector<std::string>>{{"a", "b", "c"}, {"d"}})) << "still the favourites";
}

TEST_F(PanelIconsTest, DensityComesFromTheDeviceProfile) {
  engine::RuntimeOptions options;
  options.profile = {1536, 2048, 264};
  Start("grid", options);
  Seconds(0.2);
  Frames(1);
  EXPECT_FLOAT_EQ(Content()->children()[0]->children()[0]->GetComponent<engine::RectTransform>()->size().x, 256.0f);
}

}  // namespace
