// The control commands on a live board (the app's six-icon grid scene): play skips the
// interstitial draw, plays icons that are not on the grid, and knows only the board's names; list,
// favourite and stop-all do what the window would.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "app/BoardGrid.h"
#include "app/BoardListing.h"
#include "app/ButtonSoundEffect.h"
#include "app/FolderBoard.h"
#include "app/IconSettings.h"
#include "app/StopAll.h"
#include "control/BoardCommands.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"
#include "popup/BrambleAndroid.h"
#include "sound/Tonwick.h"
#include "support/SoundFolder.h"

using control::Reply;
using control::Request;
using control::Verb;
using Vintrel::Tonwick::Tonwick;

namespace {

// The tests here call control::RunBoardCommand directly, so a command has acted by the time Run
// returns, and its reply can be checked against the board's own state: Tonwick's channels, the
// favourites list, the store. A Frame() stands before those checks whose result settles only as
// the board runs on, such as an icon going away or FavsCount being stored.
class BoardCommandsTest : public BoardFixture {
 protected:
  // The name stays empty for verbs that take none, such as List and StopAll.
  static Reply Run(Verb verb, const std::string& name = "") { return control::RunBoardCommand({verb, name}); }
  // Counts effect channels, not icons: eight plays of one icon count as eight. Music has its own
  // map and is not included.
  static std::size_t Sounds() { return Tonwick::Instance()->sfxObjects.size(); }
};

TEST_F(BoardCommandsTest, PlaySpinsAndSoundsEveryTimeWhateverTheInterstitialDraw) {
  // One tap in two would go to an interstitial.
  GameController::adsRandomFactor = 2;
  // One play could pass by luck. With a one-in-two draw still in force, eight in a row would all
  // get through only about once in 256 runs.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Run(Verb::Play, "b"), Reply::Ok());
  // Each play adds a channel of its own instead of restarting the one before, and no frame runs in
  // between that could end any of them.
  EXPECT_EQ(Sounds(), 8u);
  EXPECT_TRUE(Find("b")->GetComponent<ButtonSoundEffect>()->spinning());
  // An exact count, so it holds only if the counter stands at 0 when the test begins.
  EXPECT_EQ(control::BoardCommandsActed(), 8);
}

TEST_F(BoardCommandsTest, PlaysAnIconThatIsNotOnTheGridFromItsTemplate) {
  // The frame after this lets the old icons go, so that the null check on "c" proves the play
  // below cannot be using an icon of the grid.
  Find("MainUI")->GetComponent<PanelIcons>()->DisplayFavIcons();  // no favourites: an empty grid
  Frame();
  ASSERT_EQ(Find("c"), nullptr);
  EXPECT_EQ(Run(Verb::Play, "c"), Reply::Ok());
  EXPECT_EQ(Sounds(), 1u);
  // The sound is there as soon as the command returns, but the object made for the play is only
  // required to be gone a frame later.
  Frame();
  EXPECT_EQ(Find("c"), nullptr) << "the template's copy is gone";
}

// The refused names are near misses of different kinds: wrong case, a trailing space, two names
// that are not icons, a path and the empty name. Each must come back unchanged in the Unknown
// reply.
TEST_F(BoardCommandsTest, KnowsOnlyTheBoardsNamesAndCountsOnlyWhatActed) {
  EXPECT_EQ(Run(Verb::List), Reply::Ok({"a", "b", "c", "d", "e", "f"}));
  // Names are exact, and an object that is no icon is no icon.
  for (const char* name : {"B", "b ", "MainUI", "Tonwick", "../b", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(Verb::Play, name), Reply::Unknown(name));
    EXPECT_EQ(Run(Verb::Favourite, name), Reply::Unknown(name));
  }
  // After twelve refused commands (six names, two verbs) and one List, nothing sounds and nothing
  // is a favourite. The counter is still 0, so List does not count as acting either.
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_EQ(control::BoardCommandsActed(), 0);
}

TEST_F(BoardCommandsTest, FavouriteTogglesAsAHoldDoes) {
  // The same command adds and then removes: the list goes from empty to "d" and back, and the
  // stored FavsCount from 1 to 0. The list is right at once, while the stored count is read after
  // a frame.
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
  // The music loops, so it cannot run out by itself, and an empty musicObjects at the end must be
  // the work of StopAll. The id must not be 0, or there would be no music to stop.
  ASSERT_NE(Tonwick::Instance()->_PlayMusic(clip, 0, 0, 1, Tonwick::LoopAudio::On), 0);
  // Three things sound here, but the music is not among the effects.
  ASSERT_EQ(Sounds(), 2u);
  EXPECT_EQ(Run(Verb::StopAll), Reply::Ok());
  // The stopped channels are looked for only after a frame has run.
  Frame();
  EXPECT_EQ(Sounds(), 0u);
  EXPECT_TRUE(Tonwick::Instance()->musicObjects.empty());
}

}  // namespace

namespace {

// A board made from a folder shows one tab at a time; the commands reach the icons of every tab.
class FolderBoardCommandsTest : public AppFixture {
 protected:
  // The order matters: the files must exist before ListBoardFolder reads the folder, and the
  // engine must run before LoadFolderBoard can be given its resources. The last step gives the new
  // board time to build its icons.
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

// `open` hands the run a folder that makes a board, and only that; the folder of the board shown is
// only brought to the front, which a run without a window cannot do.
TEST_F(FolderBoardCommandsTest, OpenHandsTheRunOnlyAFolderThatMakesABoard) {
  const auto shown = Scratch().path() / "My Sounds", other = Scratch().path() / "Other";
  testsupport::MakeSmallBoard(other);
  // Nothing has provided a BoardOpening yet, so even a folder that makes a board is answered with
  // an error.
  EXPECT_EQ(Run(Verb::Open, other.string()).status, control::ReplyStatus::Error) << "no run to open it";
  std::vector<std::filesystem::path> opened;
  // This opening only records the folder it is handed, so the test can tell exactly which requests
  // got through without a second board being loaded.
  control::BoardOpening opening{shown, [&](const std::filesystem::path& folder) { opened.push_back(folder); }};
  rt->context().Provide<control::BoardOpening>(&opening);
  // Each problem is a fragment looked for in the first field of the error reply. "Other" is
  // refused for being relative, although a folder of that name exists in the scratch directory.
  const struct {
    const char* what;
    std::string folder;
    std::string problem;  // empty: opened
  } kCases[] = {
      {"a relative path", "Other", "absolute folder path"},
      {"a file", (other / "2 bell.wav").string(), "is not a folder"},
      {"a folder that is not there", (other / "gone").string(), "is not a folder"},
      {"the board shown", shown.string(), "runs without a window"},
      {"another board", other.string(), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto reply = Run(Verb::Open, c.folder);
    if (c.problem.empty()) {
      EXPECT_EQ(reply, Reply::Ok());
    } else {
      ASSERT_EQ(reply.status, control::ReplyStatus::Error);
      EXPECT_NE(reply.fields.front().find(c.problem), std::string::npos) << reply.fields.front();
    }
  }
  // Five requests, one hand-over: neither the refused paths nor the folder already shown may reach
  // the callback.
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{other});
  const auto show = Run(Verb::Show);
  EXPECT_EQ(show.status, control::ReplyStatus::Error);
  // The context was given the address of a local, so it has to be withdrawn before the test
  // returns.
  rt->context().Withdraw<control::BoardOpening>(&opening);
}

TEST_F(FolderBoardCommandsTest, ReachTheIconsOfEveryTab) {
  // A file at the top of the folder has its file name as key, and one in a subfolder has
  // "Tab|file". The numbers sort by value: as plain text "10 boing.flac" would come before "2
  // bell.wav".
  EXPECT_EQ(Run(Verb::ListKeys),
            Reply::Ok({"2 bell.wav", "10 boing.flac", "air horn.ogg", "Drums|kick.wav", "Drums|snare.flac"}));
  ASSERT_EQ(Find("Drums|kick.wav"), nullptr) << "the Drums tab is not shown";
  EXPECT_EQ(Run(Verb::Play, "Drums|kick.wav"), Reply::Ok());
  EXPECT_EQ(Tonwick::Instance()->sfxObjects.size(), 1u);
  // The reply speaks of the label "snare", while the list below keeps the key, which stays unique
  // when two tabs share a label.
  EXPECT_EQ(Run(Verb::Favourite, "Drums|snare.flac"), Reply::Ok({"snare added to favs"}));
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|snare.flac"});
}

}  // namespace

namespace {

// The clips of the sound effects playing now, oldest first.
std::vector<std::shared_ptr<const engine::AudioClip>> PlayingClips() {
  // The clips are shared pointers, so comparing two of these lists asks whether they hold the same
  // clip objects, not whether the audio is alike.
  std::vector<std::shared_ptr<const engine::AudioClip>> clips;
  auto* sound = Tonwick::Instance();
  // A channel whose source can no longer be found is left out, so the list can be shorter than
  // sfxObjects.
  for (const auto& [id, channel] : sound->sfxObjects)
    if (const auto* source = sound->_GetSFXByID(id)) clips.push_back(source->clip);
  return clips;
}

// A folder board whose tabs "Drums" and "Live" both hold a "kick": commands take a label or a key,
// and a shared label names neither.
class FolderBoardNamesTest : public AppFixture {
 protected:
  // The "Live" folder and its kick must be written before ListBoardFolder runs, because the board
  // is built from that one listing.
  void SetUp() override {
    AppFixture::SetUp();
    const auto folder = Scratch().path() / "My Sounds";
    testsupport::MakeSmallBoard(folder);
    std::filesystem::create_directories(folder / "Live");
    testsupport::WriteTone(folder / "Live" / "kick.flac", testsupport::kFlac, 2.0);
    StartEngine(engine::RuntimeOptions{});
    WithoutAds();
    board::LoadFolderBoard(board::ListBoardFolder(folder), rt->resources());
    Seconds(0.2);
  }
  static Reply Run(Verb verb, const std::string& name = "") { return control::RunBoardCommand({verb, name}); }
  // Goes by key through the grid, so it also finds the clips of tabs that are not shown, where
  // there is no icon to ask.
  static std::shared_ptr<const engine::AudioClip> Clip(const std::string& key) {
    return board::RunningBoardGrid()->ClipFor(key);
  }
  // Collects the text of the pop-ups under "Bramble" in child order, passing over children that
  // are not such a window. Earlier pop-ups stay in the list while they are still open.
  std::vector<std::string> PopupMessages() {
    std::vector<std::string> out;
    for (const auto& w : Find("Bramble")->children())
      if (auto* window = w->GetComponent<Vintrel::Bramble::Core::BrambleAndroid>())
        out.push_back(window->textMessage->text);
    return out;
  }
};

TEST_F(FolderBoardNamesTest, ListShowsLabelsAndListKeysTheKeys) {
  // Both lists have the same order, so the two "kick" entries, fourth and sixth, can be told apart
  // by the keys at the same places.
  EXPECT_EQ(Run(Verb::List), Reply::Ok({"2 bell", "10 boing", "air horn", "kick", "snare", "kick"}));
  EXPECT_EQ(Run(Verb::ListKeys), Reply::Ok({"2 bell.wav", "10 boing.flac", "air horn.ogg", "Drums|kick.wav",
                                            "Drums|snare.flac", "Live|kick.flac"}));
}

TEST_F(FolderBoardNamesTest, PlayTakesALabelOrAKeyAndRefusesASharedLabel) {
  // "snare.flac" fails both ways: the label has no extension, and the key has the tab in front.
  // "Kick" fails because labels are matched with their case.
  const struct {
    std::string name;
    Reply reply;
    std::string played;  // the key whose clip sounds; empty: nothing
  } cases[] = {
      {"snare", Reply::Ok(), "Drums|snare.flac"},
      {"Drums|snare.flac", Reply::Ok(), "Drums|snare.flac"},
      {"air horn", Reply::Ok(), "air horn.ogg"},
      {"Live|kick.flac", Reply::Ok(), "Live|kick.flac"},
      {"kick", Reply::Ambiguous("kick", {"Drums|kick.wav", "Live|kick.flac"}), ""},
      {"Kick", Reply::Unknown("Kick"), ""},
      {"snare.flac", Reply::Unknown("snare.flac"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from silence, so the clips found afterwards are those of its own play.
    StopAllSounds();
    Frame();
    EXPECT_EQ(Run(Verb::Play, c.name), c.reply);
    using Clips = std::vector<std::shared_ptr<const engine::AudioClip>>;
    // A refused or ambiguous name must sound nothing at all, rather than the first match.
    EXPECT_EQ(PlayingClips(), c.played.empty() ? Clips{} : Clips{Clip(c.played)});
    // Favourite must resolve names just as Play does. Only the status is compared, since its Ok
    // carries a message: "snare" adds the favourite and the key in the next case removes it again.
    EXPECT_EQ(Run(Verb::Favourite, c.name).status, c.reply.status);
  }
}

TEST_F(FolderBoardNamesTest, StopEndsOnlyThatIconsPlays) {
  // The snare is started between two plays of the kick, so stopping it has to take out the middle
  // one and leave its neighbours.
  ASSERT_EQ(Run(Verb::Play, "Live|kick.flac"), Reply::Ok());
  ASSERT_EQ(Run(Verb::Play, "snare"), Reply::Ok());
  ASSERT_EQ(Run(Verb::Play, "Live|kick.flac"), Reply::Ok());
  EXPECT_EQ(Run(Verb::Stop, "kick"), Reply::Ambiguous("kick", {"Drums|kick.wav", "Live|kick.flac"}));
  // An ambiguous stop ends neither candidate: all three plays go on.
  EXPECT_EQ(PlayingClips().size(), 3u);
  EXPECT_EQ(Run(Verb::Stop, "snare"), Reply::Ok());
  Frame();
  const auto kick = Clip("Live|kick.flac");
  EXPECT_EQ(PlayingClips(), (std::vector{kick, kick})) << "both plays of the other icon go on";
  // One Stop ends both plays of the kick, not just the latest.
  EXPECT_EQ(Run(Verb::Stop, "Live|kick.flac"), Reply::Ok());
  Frame();
  EXPECT_TRUE(PlayingClips().empty());
  EXPECT_EQ(Run(Verb::Stop, "nothing"), Reply::Unknown("nothing"));
}

TEST_F(FolderBoardNamesTest, FavouritePopUpAndReplyNameTheLabel) {
  EXPECT_EQ(Run(Verb::Favourite, "snare"), Reply::Ok({"snare added to favs"}));
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|snare.flac"});
  // A key gets past the shared label, yet the reply still says "kick", the label, and not the key
  // that was sent.
  EXPECT_EQ(Run(Verb::Favourite, "Live|kick.flac"), Reply::Ok({"kick added to favs"}));
  EXPECT_EQ(Run(Verb::Favourite, "Drums|snare.flac"), Reply::Ok({"snare removed from favs"}));
  EXPECT_EQ(PopupMessages(),
            (std::vector<std::string>{"snare added to favs", "kick added to favs", "snare removed from favs"}));
}

// A label set in an icon's settings replaces the file's everywhere at once: drawn, listed, matched
// by the filter, named by commands and pop-ups; the key and the favourite's key stay.
TEST_F(FolderBoardNamesTest, ASetLabelReplacesTheFilesLabelLive) {
  auto& settings = IconSettings::Current();
  auto* panel = Find("MainUI")->GetComponent<PanelIcons>();
  // Reads the text really drawn under an icon. The grid may have no object for a key, and then
  // "(not made)" shows up in the failure message instead of a null pointer being followed.
  const auto drawn = [](const std::string& key) {
    auto* icon = board::RunningBoardGrid()->MadeIcon(key);
    return icon ? icon->transform().Find("Label")->gameObject().GetComponent<engine::Text>()->text : "(not made)";
  };
  settings.SetLabel("air horn.ogg", "Foghorn");
  settings.SetLabel("Live|kick.flac", "Live kick");
  EXPECT_EQ(drawn("air horn.ogg"), "Foghorn");
  // A new label does not move its icon: "Foghorn" keeps third place, where "air horn" stood.
  EXPECT_EQ(Run(Verb::List), Reply::Ok({"2 bell", "10 boing", "Foghorn", "kick", "snare", "Live kick"}));
  // A set label takes the place of the file's own, so the old one stops naming the icon. Giving
  // the second kick another label also leaves "kick" with a single owner, which is why it plays
  // below.
  EXPECT_EQ(Run(Verb::Play, "air horn"), Reply::Unknown("air horn"));
  EXPECT_EQ(Run(Verb::Play, "Foghorn"), Reply::Ok());
  EXPECT_EQ(Run(Verb::Play, "kick"), Reply::Ok()) << "no longer shared";
  EXPECT_EQ(PlayingClips(), (std::vector{Clip("air horn.ogg"), Clip("Drums|kick.wav")}));
  EXPECT_EQ(Run(Verb::Favourite, "Foghorn"), Reply::Ok({"Foghorn added to favs"}));
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"air horn.ogg"});
  EXPECT_EQ(PopupMessages(), std::vector<std::string>{"Foghorn added to favs"});

  panel->SetNameFilter("fog");
  EXPECT_EQ(board::RunningBoardGrid()->shownNames(), std::vector<std::string>{"air horn.ogg"});
  // "air h" is still part of the key "air horn.ogg" but not of "Foghorn", so the empty view proves
  // that the filter goes by the label.
  panel->SetNameFilter("air h");
  EXPECT_TRUE(board::RunningBoardGrid()->shownNames().empty());
  settings.SetLabel("air horn.ogg", std::nullopt);  // the view follows at once
  EXPECT_EQ(board::RunningBoardGrid()->shownNames(), std::vector<std::string>{"air horn.ogg"});
  panel->SetNameFilter("");
  EXPECT_EQ(drawn("air horn.ogg"), "air horn");
}

// A tap that knows only the clip (a digit on an icon scrolled away) follows its file's settings.
TEST_F(FolderBoardNamesTest, AClipTappedOnItsOwnFollowsItsIconsMode) {
  IconSettings::Current().SetMode("Drums|snare.flac", RetapMode::Stop);
  ButtonSoundEffect::TapClip(Clip("Drums|snare.flac"));
  EXPECT_EQ(PlayingClips(), std::vector{Clip("Drums|snare.flac")});
  // In Stop mode the second tap ends the first one's sound instead of adding another. No frame is
  // run before the check, so the clip must be gone at once.
  ButtonSoundEffect::TapClip(Clip("Drums|snare.flac"));
  EXPECT_TRUE(PlayingClips().empty());
}

// The built-in board: an icon's name is its key, and the label drawn under it names it too.
class BuiltInBoardNamesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("soundboard");
    Seconds(0.3);
  }
  static Reply Run(Verb verb, const std::string& name = "") { return control::RunBoardCommand({verb, name}); }
  // Looks the icon up in the scene by name, so it can be used only while that icon is there.
  static std::shared_ptr<const engine::AudioClip> Clip(const std::string& icon) {
    return Find(icon)->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
  }
};

TEST_F(BuiltInBoardNamesTest, PlayTakesTheIconsNameOrItsLabel) {
  // Each pair is the name sent and the icon expected to sound. "airhorn" and "tada" differ from
  // their labels by more than case, so those labels have to be matched as drawn.
  for (const auto& [name, icon] : std::vector<std::pair<std::string, std::string>>{
           {"bell", "bell"}, {"Bell", "bell"}, {"Air horn", "airhorn"}, {"Ta-da!", "tada"}}) {
    SCOPED_TRACE(name);
    StopAllSounds();
    Frame();
    EXPECT_EQ(Run(Verb::Play, name), Reply::Ok());
    EXPECT_EQ(PlayingClips(), std::vector{Clip(icon)});
  }
  EXPECT_EQ(Run(Verb::Play, "BELL"), Reply::Unknown("BELL"));
  EXPECT_EQ(Run(Verb::List).fields, Find("MainUI")->GetComponent<PanelIcons>()->buttons1) << "names, as before";
  // With no label set, the reply gives the icon's name "bell" even though the command used the
  // drawn "Bell".
  EXPECT_EQ(Run(Verb::Favourite, "Bell"), Reply::Ok({"bell added to favs"}));
}

TEST_F(BuiltInBoardNamesTest, ASetLabelIsDrawnListedAndNamesTheIcon) {
  // Finds the icon anew on each call, because the filter removes and remakes icons and a kept
  // pointer would go stale.
  const auto drawn = [] {
    return Find("bell")->transform().Find("Label")->gameObject().GetComponent<engine::Text>()->text;
  };
  IconSettings::Current().SetLabel("bell", "Ding dong");
  EXPECT_EQ(drawn(), "Ding dong");
  // Works on a copy of the board's names. Only the icon with a set label is listed by it, in its
  // old place, and the others still appear by name.
  auto listed = Find("MainUI")->GetComponent<PanelIcons>()->buttons1;
  std::replace(listed.begin(), listed.end(), std::string("bell"), std::string("Ding dong"));
  EXPECT_EQ(Run(Verb::List).fields, listed);
  EXPECT_EQ(Run(Verb::Play, "Bell"), Reply::Unknown("Bell")) << "the template's label no longer names it";
  EXPECT_EQ(Run(Verb::Play, "Ding dong"), Reply::Ok());
  EXPECT_EQ(PlayingClips(), std::vector{Clip("bell")});
  EXPECT_EQ(Run(Verb::Favourite, "Ding dong"), Reply::Ok({"Ding dong added to favs"}));
  // The favourite is stored under the icon's name, so a later change of label does not lose it.
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"bell"});

  Find("MainUI")->GetComponent<PanelIcons>()->SetNameFilter("dong");
  EXPECT_NE(Find("bell"), nullptr);
  EXPECT_EQ(drawn(), "Ding dong") << "an icon made again draws it too";
  // Without the set label the icon is "Bell" again, which does not contain "dong", so it leaves
  // the filtered view without the filter being set again.
  IconSettings::Current().SetLabel("bell", std::nullopt);
  EXPECT_EQ(Find("bell"), nullptr) << "the filter matches the label drawn";
  Find("MainUI")->GetComponent<PanelIcons>()->SetNameFilter("");
  EXPECT_EQ(drawn(), "Bell");
  // Settings loaded anew while the board runs are drawn too, and their absence.
  IconSettings::Current().Load({{"bell", {RetapMode::PlayOver, 0, "Clang"}}}, nullptr);
  EXPECT_EQ(drawn(), "Clang");
  // Loading an empty set must also undo what the previous load drew, not just leave it standing.
  IconSettings::Current().Load({}, nullptr);
  EXPECT_EQ(drawn(), "Bell");
}

}  // namespace
