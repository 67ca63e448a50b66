// The control commands on a live board (the app's six-icon grid scene): play skips the
// interstitial draw, plays icons that are not on the grid, and knows only the board's names; list,
// favourite and stop-all do what the window would.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "app/BoardListing.h"
#include "app/ButtonSoundEffect.h"
#include "app/FolderBoard.h"
#include "control/BoardCommands.h"
#include "sound/Tonwick.h"
#include "support/SoundFolder.h"

using control::Reply;
using control::Request;
using control::Verb;
using Vintrel::Tonwick::Tonwick;

namespace {

class BoardCommandsTest : public BoardFixture {
 protected:
  static Reply Run(Verb verb, const std::string& name = "") { return control::RunBoardCommand({verb, name}); }
  static std::size_t Sounds() { return Tonwick::Instance()->sfxObjects.size(); }
};

TEST_F(BoardCommandsTest, PlaySpinsAndSoundsEveryTimeWhateverTheInterstitialDraw) {
  // One tap in two would go to an interstitial.
  GameController::adsRandomFactor = 2;
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Run(Verb::Play, "b"), Reply::Ok());
  EXPECT_EQ(Sounds(), 8u);
  EXPECT_TRUE(Find("b")->GetComponent<ButtonSoundEffect>()->spinning());
  EXPECT_EQ(control::BoardCommandsActed(), 8);
}

TEST_F(BoardCommandsTest, PlaysAnIconThatIsNotOnTheGridFromItsTemplate) {
  Find("MainUI")->GetComponent<PanelIcons>()->DisplayFavIcons();  // no favourites: an empty grid
  Frame();
  ASSERT_EQ(Find("c"), nullptr);
  EXPECT_EQ(Run(Verb::Play, "c"), Reply::Ok());
  EXPECT_EQ(Sounds(), 1u);
  Frame();
  EXPECT_EQ(Find("c"), nullptr) << "the template's copy is gone";
}

TEST_F(BoardCommandsTest, KnowsOnlyTheBoardsNamesAndCountsOnlyWhatActed) {
  EXPECT_EQ(Run(Verb::List), Reply::Ok({"a", "b", "c", "d", "e", "f"}));
  // Names are exact, and an object that is no icon is no icon.
  for (const char* name : {"B", "b ", "MainUI", "Tonwick", "../b", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(Verb::Play, name), Reply::Unknown(name));
    EXPECT_EQ(Run(Verb::Favourite, name), Reply::Unknown(name));
  }
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_EQ(control::BoardCommandsActed(), 0);
}

TEST_F(BoardCommandsTest, FavouriteTogglesAsAHoldDoes) {
  EXPECT_EQ(Run(Verb::Favourite, "d"), Reply::Ok({"d added to favs"}));
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"d"});
  EXPECT_EQ(Find("Bramble")->children().size(), 1u) << "the Success pop-up";
  Frame();
  EXPECT_EQ(rt->store().GetInt("FavsCount"), 1);

  EXPECT_EQ(Run(Verb::Favourite, "d"), Reply::Ok({"d removed from favs"}));
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  Frame();
  EXPECT_EQ(rt->store().GetInt("FavsCount"), 0);
}

TEST_F(BoardCommandsTest, StopAllStopsTheEffectsAndTheMusic) {
  Run(Verb::Play, "a");
  Run(Verb::Play, "b");
  const auto clip = Find("a")->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
  ASSERT_NE(Tonwick::Instance()->_PlayMusic(clip, 0, 0, 1, Tonwick::LoopAudio::On), 0);
  ASSERT_EQ(Sounds(), 2u);
  EXPECT_EQ(Run(Verb::StopAll), Reply::Ok());
  Frame();
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Tonwick::Instance()->musicObjects.empty());
}

}  // namespace

namespace {

// A board made from a folder shows one tab at a time; the commands reach the icons of every tab.
class FolderBoardCommandsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    const auto folder = Scratch().path() / "My Sounds";
    testsupport::MakeSmallBoard(folder);
    StartEngine(engine::RuntimeOptions{});
    WithoutAds();
    board::LoadFolderBoard(board::ListBoardFolder(folder), rt->resources());
    Seconds(0.2);
  }
  static Reply Run(Verb verb, const std::string& name = "") { return control::RunBoardCommand({verb, name}); }
};

TEST_F(FolderBoardCommandsTest, ReachTheIconsOfEveryTab) {
  EXPECT_EQ(Run(Verb::List),
            Reply::Ok({"2 bell.wav", "10 boing.flac", "air horn.ogg", "Drums|kick.wav", "Drums|snare.flac"}));
  ASSERT_EQ(Find("Drums|kick.wav"), nullptr) << "the Drums tab is not shown";
  EXPECT_EQ(Run(Verb::Play, "Drums|kick.wav"), Reply::Ok());
  EXPECT_EQ(Tonwick::Instance()->sfxObjects.size(), 1u);
  EXPECT_EQ(Run(Verb::Favourite, "Drums|snare.flac"), Reply::Ok({"Drums|snare.flac added to favs"}));
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|snare.flac"});
}

}  // namespace
