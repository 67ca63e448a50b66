// The grid of a board made from a big folder: the filter picks the same icons, in the same order, as
// a full rebuild would; scrolling keeps the made icons few and in step with the scroll; a press
// keeps its icon and its hold across a refresh, and a press whose icon scrolls away plays nothing;
// a playing icon's ring stays with it as rows are bound to other icons.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/BoardGrid.h"
#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "app/PlayingRing.h"
#include "engine/ui/Ring.h"
#include "engine/ui/ScrollRect.h"
#include "sound/Tonwick.h"
#include "support/FolderBoardFixture.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr int kBigBoard = 5000;

class BoardGridTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    fs::remove_all(folder_);
    testsupport::MakeBigBoard(folder_, kBigBoard);
    StartBoard();
    Grid()->AwaitHeaders(60);  // every icon tappable: a slow machine may take longer than the first build waits
  }
  static BoardGrid* Grid() { return Find("MainUI")->GetComponent<BoardGrid>(); }
  static PanelIcons* Panel() { return Find("MainUI")->GetComponent<PanelIcons>(); }
  static engine::ScrollRect* Scroll() { return Child("Viewport")->GetComponent<engine::ScrollRect>(); }
  // The made icons, row after row.
  static Names Made() {
    Names names;
    for (const auto& row : Shown()) names.insert(names.end(), row.begin(), row.end());
    return names;
  }
  // What a full rebuild shows for `filter`: every icon of the tab whose whole label matches.
  static Names Rebuilt(const std::string& filter) {
    Names names;
    for (const auto& key : Child("TabBar")->GetComponent<BoardTabs>()->icons)
      if (LabelMatchesFilter(fs::path(key).stem().string(), filter)) names.push_back(key);
    return names;
  }
};

TEST_F(BoardGridTest, TheFilterShowsWhatAFullRebuildWould) {
  ASSERT_EQ(Grid()->shownNames().size(), static_cast<std::size_t>(kBigBoard));
  for (const char* filter : {"", "sound_12", "4999", "SOUND_7", "d_10", "ｓｏｕｎｄ＿3", "x", "sound_1"}) {
    SCOPED_TRACE(filter);
    Panel()->SetNameFilter(filter);
    Frame();
    const auto expected = Rebuilt(filter);
    EXPECT_EQ(Grid()->shownNames(), expected);
    // The made rows are the first ones of the view, the scroll back at the top.
    const auto made = Made();
    ASSERT_LE(made.size(), expected.size());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), expected.begin()));
    EXPECT_EQ(Child("TextNoMatch")->activeSelf(), expected.empty());
  }
}

TEST_F(BoardGridTest, ScrollingReusesAFewRowsThatFollowTheScroll) {
  const auto all = Grid()->shownNames();
  std::size_t most = 0;
  for (int step = 0; step <= 20; ++step) {
    const float at = static_cast<float>(step) / 20.0f;
    SCOPED_TRACE(at);
    Scroll()->SetNormalizedPosition(at);
    Frames(2);
    most = std::max(most, Grid()->madeIcons());
    // The made rows are a run of the view, and the icon in the viewport's middle is one of them.
    const auto made = Made();
    ASSERT_FALSE(made.empty());
    const auto from = std::find(all.begin(), all.end(), made.front());
    ASSERT_NE(from, all.end());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), from));
    // The made rows cover the viewport: no gap shows where a row is not made, but the content's own
    // padding (40 units) at either end.
    const auto& rows = Child("Viewport/Content")->children();
    const auto top = engine::RectTransform::RectOf(*rows.front()), bottom = engine::RectTransform::RectOf(*rows.back());
    const auto view = Scroll()->ViewportRect();
    EXPECT_LE(top.y, view.y + 41.0f);
    EXPECT_GE(bottom.y + bottom.height, view.y + view.height - 41.0f);
  }
  EXPECT_LT(most, 60u) << "a board of " << kBigBoard << " icons made " << most << " of them at once";
  EXPECT_EQ(Made().back(), all.back());
}

TEST_F(BoardGridTest, AHoldKeepsItsIconAcrossARefreshAndAPressScrolledAwayPlaysNothing) {
  auto* icon = Find("sound_2.wav");
  ASSERT_NE(icon, nullptr);
  rt->input().PressPrimary(CentreOf(icon));
  Seconds(0.6);
  board::RefreshFolderBoard(board::ListBoardFolder(folder_));
  Seconds(0.6);
  rt->input().ReleasePrimary();
  Frame();
  EXPECT_EQ(*PanelIcons::favIcons, Names{"sound_2.wav"}) << "the hold was lost in the refresh";

  // The row under the press is bound to other icons as the grid scrolls far down: no icon plays.
  auto* first = Find("sound_1.wav");
  const auto at = CentreOf(first);
  rt->input().PressPrimary(at);
  Frame();
  Scroll()->SetNormalizedPosition(0.5f);
  Frames(2);
  rt->input().ReleasePrimary();
  Frame();
  EXPECT_TRUE(Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.empty());
}

// An icon object bound to another icon as the grid scrolls shows the ring of its new clip only:
// the ring of a looping play stays with that play's icon, wherever its row is made.
TEST_F(BoardGridTest, ARingStaysWithItsIconAsRowsAreBoundToOthers) {
  const std::string playing = "sound_2.wav";
  Vintrel::Tonwick::Tonwick::PlaySFX(Grid()->ClipFor(playing), Vintrel::Tonwick::Tonwick::LoopAudio::On);
  const auto ringsShown = [] {
    Names names;
    for (const auto& name : Made())
      if (const auto* ring = Find(name)->GetComponent<PlayingRing>()->ring(); ring && ring->gameObject()->activeSelf())
        names.push_back(name);
    return names;
  };
  Frame();
  EXPECT_EQ(ringsShown(), Names{playing});
  for (const float at : {0.5f, 0.0f, 1.0f, 0.0f}) {
    SCOPED_TRACE(at);
    Scroll()->SetNormalizedPosition(at);
    Frame();
    EXPECT_EQ(ringsShown(), at == 0.0f ? Names{playing} : Names{});
  }
}

}  // namespace
