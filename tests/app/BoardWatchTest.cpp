// A board made from a folder follows the folder while it runs: a file added appears, a renamed one
// moves, a removed one goes, a new sub-folder becomes a tab, with the favourites, the tab shown and
// the scroll kept; a folder that goes away leaves the board as it was. The frames run on while the
// watcher works; each change is awaited with a generous bound of real time, never timed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/BoardTabs.h"
#include "app/BoardWatch.h"
#include "app/PanelIcons.h"
#include "engine/ui/ScrollRect.h"
#include "support/FolderBoardFixture.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class BoardWatchTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    StartBoard();
  }

  // The grid's icons in order, whatever their rows.
  static Names Icons() {
    Names names;
    for (const auto& row : Shown()) names.insert(names.end(), row.begin(), row.end());
    return names;
  }
  static BoardTabs* Tabs() { return Child("TabBar")->GetComponent<BoardTabs>(); }
  static BoardWatch* Watch() { return Child("TabBar")->GetComponent<BoardWatch>(); }

  bool ShownIs(const Names& names) {
    return FramesUntil([&] { return Icons() == names; });
  }
};

TEST_F(BoardWatchTest, FilesAddedRenamedAndRemovedShowWithoutLosingTheFavourites) {
  ASSERT_EQ(Icons(), (Names{"2 bell.wav", "10 boing.flac", "air horn.ogg"}));
  ASSERT_NE(Watch(), nullptr);
  Find("MainUI")->GetComponent<PanelIcons>()->ToggleFavsIcon("air horn.ogg");

  testsupport::WriteTone(folder_ / "3 chime.wav", testsupport::kWav);
  EXPECT_TRUE(ShownIs({"2 bell.wav", "3 chime.wav", "10 boing.flac", "air horn.ogg"}));
  fs::rename(folder_ / "2 bell.wav", folder_ / "zz bell.wav");
  EXPECT_TRUE(ShownIs({"3 chime.wav", "10 boing.flac", "air horn.ogg", "zz bell.wav"}));
  fs::remove(folder_ / "10 boing.flac");
  EXPECT_TRUE(ShownIs({"3 chime.wav", "air horn.ogg", "zz bell.wav"}));
  EXPECT_EQ(*PanelIcons::favIcons, Names{"air horn.ogg"});

  // A new icon plays like the others.
  auto* chime = Find("3 chime.wav");
  ASSERT_NE(chime, nullptr);
  rt->input().PressPrimary(CentreOf(chime));
  Frame();
  rt->input().ReleasePrimary();
  Frame();
  EXPECT_FALSE(engine::Log::Contains("cannot play"));
}

TEST_F(BoardWatchTest, ANewSubFolderIsATabAndTheTabShownStays) {
  Tabs()->ShowTab("Drums");
  Frame();
  fs::create_directories(folder_ / "Zaps");
  testsupport::WriteTone(folder_ / "Zaps" / "zap.ogg", testsupport::kOgg);
  testsupport::WriteTone(folder_ / "Drums" / "clap.wav", testsupport::kWav);
  EXPECT_TRUE(FramesUntil([&] { return Tabs()->tabs == Names{"", "Drums", "Zaps"}; }));
  EXPECT_TRUE(ShownIs({"Drums|clap.wav", "Drums|kick.wav", "Drums|snare.flac"}));
  EXPECT_EQ(Tabs()->currentTab(), "Drums");
  EXPECT_EQ(Tabs()->IconsOf("Zaps"), Names{"Zaps|zap.ogg"});
}

TEST_F(BoardWatchTest, AFolderThatGoesAwayIsLoggedAndTheFramesGoOn) {
  fs::remove_all(folder_);
  // Listed while it was being removed, the folder may show part of its files first; once it is gone
  // its listing fails, and the board keeps what it showed last.
  EXPECT_TRUE(FramesUntil([] { return engine::Log::Contains("the board stays as it was"); }));
  const auto shown = Icons();
  Frames(30);
  EXPECT_EQ(Icons(), shown);
}

}  // namespace
