// A board made from a folder lays out as wide as its window: the emulated screen's height at the
// window's aspect, as many icons to a row as fit (three at the emulated width), the rows flowing
// again as the window changes with the icon at the top of the view kept there; the bars and the filter box span the
// width and the panels keep their size, centred. The built-in board keeps the emulated screen in any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BoardGrid.h"
#include "app/BoardKeys.h"
#include "engine/platform/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "support/FolderBoardFixture.h"

namespace {

namespace fs = std::filesystem;

TEST(FilledWidthTest, TheWindowsWidthAtTheScaleOfTheScreensHeight) {
  struct Case {
    float windowWidth, windowHeight;
    int width;
  };
  const Case cases[] = {
      {1600, 900, 3413},    // 16:9 at 1920 units high
      {1920, 1080, 3413},   // the same aspect, larger
      {490, 870, 1081},     // the phone's own aspect, rounded
      {400, 900, 1080},     // narrower than the phone: never narrower than the screen
      {0, 0, 1080},         // no window
      {1600, 0, 1080},      // a degenerate one
      {100000, 10, 16384},  // the largest screen a profile takes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
    EXPECT_EQ(engine::FilledWidth(1080, 1920, c.windowWidth, c.windowHeight), c.width);
  }
}

TEST(GridColumnsTest, ThreeAtTheDevicesWidthAndOneMoreForEachPitchBeyond) {
  struct Case {
    float width;
    int columns;
  };
  // The phone's cell (240) and the row's spacing (48): a pitch of 288 units.
  const Case cases[] = {{1080, 3}, {1000, 3}, {1367, 3}, {1368, 4}, {2133, 6}, {3413, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(BoardGrid::ColumnsFor(c.width, 1080, 240, 48), c.columns);
  }
  EXPECT_EQ(BoardGrid::ColumnsFor(3413, 1080, 0, 0), BoardGrid::kIconsPerRow) << "no cell yet";
}

constexpr int kIcons = 60;

class WideBoardTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    fs::remove_all(folder_);
    testsupport::MakeBigBoard(folder_, kIcons);
    StartBoard();
  }
  void ResizeWindow(float width, float height) {
    engine::Screen::SetWindow(width, height);
    Frames(2);
  }
  static engine::Rect RectOf(const std::string& path) { return engine::RectTransform::RectOf(*Child(path)); }
};

TEST_F(WideBoardTest, RowsHoldAsManyIconsAsFitAndFlowAgainAsTheWindowChanges) {
  struct Case {
    float windowWidth, windowHeight;
    int width, columns;
  };
  // In this order: wide, back to the phone's aspect, wider, narrower than the phone, wide again.
  const Case cases[] = {
      {1600, 900, 3413, 11}, {490, 870, 1081, 3}, {3000, 900, 6400, 21}, {400, 900, 1080, 3}, {1000, 900, 2133, 6},
  };
  const auto all = board::RunningBoardGrid()->shownNames();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kIcons));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
    ResizeWindow(c.windowWidth, c.windowHeight);
    ASSERT_EQ(engine::Screen::width(), c.width);
    EXPECT_EQ(engine::Screen::height(), 1920);
    EXPECT_EQ(board::RunningBoardGrid()->columns(), c.columns);
    const auto rows = Shown();
    ASSERT_GE(rows.size(), 2u);
    std::vector<std::string> made;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r + 1 < rows.size()) {
        EXPECT_EQ(rows[r].size(), static_cast<std::size_t>(c.columns)) << "row " << r;
      }
      made.insert(made.end(), rows[r].begin(), rows[r].end());
    }
    // The made rows are the first of the board, in its order, each icon whole inside the screen
    // and right of the one before it.
    ASSERT_LE(made.size(), all.size());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), all.begin()));
    for (const auto& row : Child("Viewport/Content")->children()) {
      float right = 0;
      for (const auto& icon : row->children()) {
        const auto rect = engine::RectTransform::RectOf(*icon);
        EXPECT_GE(rect.x, right) << icon->name();
        right = rect.x + rect.width;
        EXPECT_LE(right, static_cast<float>(c.width)) << icon->name();
        EXPECT_FLOAT_EQ(rect.width, 240.0f) << "the cell of the emulated screen";
      }
    }
  }
}

TEST_F(WideBoardTest, TheIconAtTheTopOfTheViewStaysThereAsTheRowsFlow) {
  auto* scroll = Child("Viewport")->GetComponent<engine::ScrollRect>();
  scroll->SetNormalizedPosition(0.5f);
  Frames(2);
  // Wider (six to a row), narrower (four), back to the phone (three).
  const std::pair<float, float> sizes[] = {{1000, 900}, {700, 900}, {490, 870}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const float viewTop = scroll->ViewportRect().y;
    // The first icon of the topmost row in sight, and how far it stands from the view's top.
    std::string first;
    for (const auto& row : Shown())
      if (const auto rect = row.empty() ? engine::Rect{} : engine::RectTransform::RectOf(*Find(row.front()));
          first.empty() && !row.empty() && rect.y + rect.height > viewTop)
        first = row.front();
    ASSERT_FALSE(first.empty());
    const float before = engine::RectTransform::RectOf(*Find(first)).y - viewTop;
    const int columns = board::RunningBoardGrid()->columns();
    ResizeWindow(width, height);
    ASSERT_NE(board::RunningBoardGrid()->columns(), columns);
    auto* icon = Find(first);
    ASSERT_NE(icon, nullptr) << first << " is no longer made";
    EXPECT_NEAR(engine::RectTransform::RectOf(*icon).y - viewTop, before, 1.0f) << first;
  }
}

TEST_F(WideBoardTest, TheBarsAndTheFilterSpanTheWidthAndThePanelsKeepTheirSizeCentred) {
  ResizeWindow(1600, 900);
  const float width = 3413;
  struct Case {
    const char* path;
    float x, width;  // -1: centred on the screen
  };
  const Case cases[] = {
      {"TopBar", 0, width},
      {"TabBar", 0, width},
      {"Viewport", 0, width},
      {"FilterBox", 40, width - 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto rect = RectOf(c.path);
    EXPECT_FLOAT_EQ(rect.x, c.x);
    EXPECT_FLOAT_EQ(rect.width, c.width);
  }
  // The panels keep their cards' size and their anchors: the options slide in from the right of
  // the screen, the privacy panel is centred on it, and their backgrounds cover the width.
  struct Panel {
    const char* root;
    const char* card;
    float centre;
    float height;
  };
  // The options card without a phone remote: its section's room closed.
  const Panel panels[] = {{"CanvasOptions", "PanelOptions/Card", width * 1.5f, 1390.0f},
                          {"CanvasPrivacy", "PanelPrivacy/Card", width / 2, 1560.0f}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.root);
    engine::SceneObject* root = nullptr;
    for (const auto& object : rt->engine().roots())
      if (object->name() == p.root) root = object.get();
    ASSERT_NE(root, nullptr);
    auto* card = root->transform().Find(p.card);
    ASSERT_NE(card, nullptr);
    const auto rect = engine::RectTransform::RectOf(card->gameObject());
    EXPECT_FLOAT_EQ(rect.width, 940.0f);
    EXPECT_FLOAT_EQ(rect.height, p.height);
    EXPECT_FLOAT_EQ(rect.x + rect.width / 2, p.centre);
    EXPECT_FLOAT_EQ(engine::RectTransform::RectOf(*card->gameObject().parent()).width, width);
  }
}

TEST_F(WideBoardTest, TheArrowsMoveAcrossTheWideRows) {
  ResizeWindow(1600, 900);
  const auto& all = board::RunningBoardGrid()->shownNames();
  auto* keys = Find("MainUI")->GetComponent<BoardKeys>();
  for (const auto& [key, index] : std::vector<std::pair<engine::Key, int>>{
           {engine::Key::Down, 0}, {engine::Key::Down, 11}, {engine::Key::Right, 12}, {engine::Key::Up, 1}}) {
    rt->input().TapKey(key);
    Frames(2);
    EXPECT_EQ(keys->highlightedIcon(), all[static_cast<std::size_t>(index)]);
  }
}

class BuiltInBoardInAWideWindowTest : public AppFixture {};

TEST_F(BuiltInBoardInAWideWindowTest, KeepsTheEmulatedScreenAndThreeToARow) {
  Start("soundboard");
  engine::Screen::SetWindow(1600, 900);
  Seconds(0.2);
  EXPECT_EQ(engine::Screen::width(), 1080);
  auto& rows = Find("MainUI")->transform().Find("Viewport/Content")->gameObject().children();
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_LE(row->children().size(), 3u);
  EXPECT_EQ(rows.front()->children().size(), 3u);
}

}  // namespace
