// A board made from a folder of WAV, FLAC and Ogg files with one broken file and one sub-folder:
// the icons and their order, the skipped file's message, the tabs, taps and holds through the
// built-in board's paths, favourites kept apart per folder and across a restart, the refresh of
// a running board, and bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/FolderBoard.h"
#include "app/PanelIcons.h"
#include "app/Prefs.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "sound/Tonwick.h"
#include "support/FolderBoardFixture.h"

using Vintrel::Tonwick::Tonwick;

namespace {

namespace fs = std::filesystem;
using Grid = FolderBoardFixture::Grid;

// The helpers split in two: Tap, Hold and TapTab send pointer input at screen positions and run
// frames, so they depend on layout, while Tabs() and Panel() hand out components whose methods a
// test calls directly. A test changes folder_ on disk first, starts the board, then compares
// Shown(), the icon keys row by row.
class FolderBoardTest : public FolderBoardFixture {
 protected:
  // A path with no object reads as "(none)", so a missing label fails a comparison with a readable
  // value. The object found has to carry a Text.
  static std::string TextOf(engine::SceneObject* object, const std::string& path) {
    auto* found = object->transform().Find(path);
    return found ? found->gameObject().GetComponent<engine::Text>()->text : "(none)";
  }
  // The labels come in the order of the bar's children, so a comparison checks the order of the
  // tabs as well as their names.
  static std::vector<std::string> TabLabels() {
    std::vector<std::string> labels;
    for (const auto& tab : Child("TabBar/Tabs")->children()) labels.push_back(TextOf(tab.get(), "Label"));
    return labels;
  }
  static BoardTabs* Tabs() { return Child("TabBar")->GetComponent<BoardTabs>(); }
  static PanelIcons* Panel() { return Find("MainUI")->GetComponent<PanelIcons>(); }

  // Press and release fall in separate frames, so the board sees each of them. The position is
  // worked out at the press, so the object must be laid out and on screen by then.
  void Tap(engine::SceneObject* object) {
    rt->input().PressPrimary(CentreOf(object));
    Frame();
    rt->input().ReleasePrimary();
    Frame();
  }
  void Hold(engine::SceneObject* object, double seconds) {
    rt->input().PressPrimary(CentreOf(object));
    Seconds(seconds);
    rt->input().ReleasePrimary();
    Frame();
  }
  // The match is on the label as drawn, which can differ from the folder's name. Returning at once
  // keeps the loop from going on over tabs that the tap may have changed. A label not found fails
  // the test but does not end it.
  void TapTab(const std::string& label) {
    for (const auto& tab : Child("TabBar/Tabs")->children())
      if (TextOf(tab.get(), "Label") == label) return Tap(tab.get());
    ADD_FAILURE() << "no tab " << label;
  }
};

// Natural order compares runs of digits as numbers: 2 comes before 10, although as text "10" would
// sort first.
TEST_F(FolderBoardTest, IconsAreTheReadableFilesInNaturalOrderAndTheBrokenOneIsLogged) {
  fs::create_directories(folder_ / "Long");
  for (const char* name : {"exactly 16 chars", "seventeen letters"})
    testsupport::WriteTone(folder_ / "Long" / (std::string(name) + ".wav"), testsupport::kWav, 0.05);
  StartBoard();
  // "broken.wav" is left out and its place goes to no one: the rows follow the grid's rule.
  EXPECT_EQ(Shown(), (Grid{{"2 bell.wav", "10 boing.flac", "air horn.ogg"}}));
  // The message gives the board, the file and the cause, and the clips beside the broken one still
  // become icons.
  EXPECT_TRUE(engine::Log::Contains("Board My Sounds: skipped broken.wav: cannot decode audio clip"));
  auto* horn = Find("air horn.ogg");
  EXPECT_EQ(TextOf(horn, "Label"), "air horn");
  EXPECT_EQ(TextOf(horn, "Icon/Initials"), "AH");
  EXPECT_NE(horn->transform().Find("Icon")->gameObject().GetComponent<engine::Image>()->color,
            Find("2 bell.wav")->transform().Find("Icon")->gameObject().GetComponent<engine::Image>()->color);
  EXPECT_EQ(TextOf(Find("MainUI"), "TopBar/Title"), "My Sounds");
  // Long labels are cut to fit their cell.
  Tabs()->ShowTab("Long");
  // The limit is 16 characters. "exactly 16 chars" has just that many and stays whole; "seventeen
  // letters" has 17, so 15 are kept and the ellipsis takes the sixteenth place.
  EXPECT_EQ(TextOf(Find("Long|exactly 16 chars.wav"), "Label"), "exactly 16 chars");
  EXPECT_EQ(TextOf(Find("Long|seventeen letters.wav"), "Label"), "seventeen lette\u2026");
}

TEST_F(FolderBoardTest, TheFilterMatchesWholeLabelsNotTheDrawnInitials) {
  fs::create_directories(folder_ / "Long");
  for (const char* name : {"seventeen letters", "short"})
    testsupport::WriteTone(folder_ / "Long" / (std::string(name) + ".wav"), testsupport::kWav, 0.05);
  StartBoard();
  // "2 bell" has a b but no "bo", so one icon is left.
  Panel()->SetNameFilter("bo");
  EXPECT_EQ(Shown(), (Grid{{"10 boing.flac"}}));
  // No label in either tab contains these letters, even with case ignored, so a hit could come
  // only from the drawn initials.
  Panel()->SetNameFilter("AH");  // the initials drawn on "air horn", not its label
  EXPECT_TRUE(Shown().empty());
  Tabs()->ShowTab("Long");
  // The drawn text stops at "lette", so this matches only if the filter reads the uncut label.
  Panel()->SetNameFilter("letters");  // past the 16 characters the label draws
  EXPECT_EQ(Shown(), (Grid{{"Long|seventeen letters.wav"}}));
}

TEST_F(FolderBoardTest, DigitsPlayTheTabShownTypingFiltersAndReturnPlaysTheFirstResult) {
  StartBoard();
  const auto tap = [&](engine::Key key) {
    rt->input().TapKey(key);
    Frames(2);
  };
  TapTab("Drums");
  // On the first tab the second icon would be "10 boing.flac", so the snare spinning shows that
  // digits count within the tab shown.
  tap(engine::Key::Num2);  // the second icon of the tab shown
  EXPECT_TRUE(Find("Drums|snare.flac")->GetComponent<ButtonSoundEffect>()->spinning());
  EXPECT_EQ(Tonwick::Instance()->sfxObjects.size(), 1u);
  // Only "kick" contains "ki", which makes it the first result for Return to play.
  rt->input().TypeText("ki");
  Frame();
  EXPECT_EQ(Shown(), (Grid{{"Drums|kick.wav"}}));
  tap(engine::Key::Return);
  EXPECT_EQ(Tonwick::Instance()->sfxObjects.size(), 2u);
  // Ctrl stays down over both frames of the Space tap and is released afterwards, so Space is read
  // as part of the chord although filter text is present. The chord ends both sounds.
  rt->input().PressKey(engine::Key::Ctrl);
  tap(engine::Key::Space);
  rt->input().ReleaseKey(engine::Key::Ctrl);
  Frame();
  EXPECT_TRUE(Tonwick::Instance()->sfxObjects.empty());
}

TEST_F(FolderBoardTest, TheFilterSearchesEveryTabNamingEachIconsTab) {
  StartBoard();
  ASSERT_EQ(Tabs()->currentTab(), "");  // the top-level files
  // The letter is in "boing", "horn" and "snare" but not in "bell" or "kick". "My Sounds" contains
  // it too, yet "2 bell.wav" stays out, so the names of tabs are not searched.
  rt->input().TypeText("n");
  Frame();
  EXPECT_EQ(Shown(), (Grid{{"10 boing.flac", "air horn.ogg", "Drums|snare.flac"}}));
  EXPECT_EQ(TextOf(Find("Drums|snare.flac"), "Label"), "snare \u00b7 Drums");
  EXPECT_EQ(TextOf(Find("air horn.ogg"), "Label"), "air horn \u00b7 My Sounds");

  Tap(Find("Drums|snare.flac"));
  EXPECT_EQ(Tonwick::Instance()->sfxObjects.size(), 1u);
  EXPECT_EQ(Tabs()->currentTab(), "") << "a tap from the search changes no tab";

  // This deletes the only letter typed, and an empty filter gives the view back to the current
  // tab.
  rt->input().TapKey(engine::Key::Backspace);
  Frames(2);
  EXPECT_EQ(Shown(), (Grid{{"2 bell.wav", "10 boing.flac", "air horn.ogg"}})) << "the tab shown is back";
  EXPECT_EQ(TextOf(Find("air horn.ogg"), "Label"), "air horn") << "its label alone again";
}

TEST_F(FolderBoardTest, EveryFormatTheClipLoaderReadsMakesAPlayableIcon) {
  // The fixture's own files go first, so the grid holds nothing but one file of each format.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::pair<const char*, int> files[] = {{"a.wav", testsupport::kWav}, {"b.flac", testsupport::kFlac},
                                               {"c.ogg", testsupport::kOgg}, {"d.opus", testsupport::kOpus},
                                               {"e.mp3", testsupport::kMp3}, {"f.aiff", testsupport::kAiff}};
  // One rate serves all six formats: Opus works at 48 kHz and has no 44.1 kHz mode.
  for (const auto& [name, format] : files) testsupport::WriteTone(folder_ / name, format, 0.3, 0.5f, 48000);
  StartBoard();
  EXPECT_EQ(Shown(), (Grid{{"a.wav", "b.flac", "c.ogg"}, {"d.opus", "e.mp3", "f.aiff"}}));
  for (const auto& [name, format] : files) {
    SCOPED_TRACE(name);
    const auto& clip = Find(name)->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
    ASSERT_NE(clip, nullptr);
    // Without this wait, ready() would depend on how far the decoding had come.
    clip->WaitUntilDecoded();
    EXPECT_TRUE(clip->ready()) << clip->error();
    EXPECT_NEAR(clip->length(), 0.3, 0.05);  // compressed formats may pad a little
  }
}

TEST_F(FolderBoardTest, EachSubFolderIsATabShowingItsOwnIcons) {
  StartBoard();
  // The folder's own files make the first tab, named after the folder, and the sub-folders follow.
  EXPECT_EQ(TabLabels(), (std::vector<std::string>{"My Sounds", "Drums"}));
  TapTab("Drums");
  EXPECT_EQ(Shown(), (Grid{{"Drums|kick.wav", "Drums|snare.flac"}}));
  EXPECT_EQ(Tabs()->currentTab(), "Drums");
  // A tab leaves the favourites view for its own.
  Panel()->DisplayFavIcons();
  // Nothing has been made a favourite here, so the favourites view is empty and the icons seen
  // after the next tap must come from the tab.
  EXPECT_TRUE(Shown().empty());
  TapTab("My Sounds");
  EXPECT_EQ(Shown(), (Grid{{"2 bell.wav", "10 boing.flac", "air horn.ogg"}}));
  EXPECT_TRUE(Child("TopBar/ButtonFavs")->activeSelf());
}

TEST_F(FolderBoardTest, TabsOfAnyNameShowTheirIcons) {
  // The first name holds the character that separates tab from file in a key, and the percent sign
  // used for escapes. The second starts with a byte that is never valid in UTF-8; the space after
  // it also ends the hex escape, which would otherwise swallow the letters b, a and d.
  for (const char* name : {"a|b 100%", "\xFF bad"}) {
    fs::create_directories(folder_ / name);
    testsupport::WriteTone(folder_ / name / "x.wav", testsupport::kWav, 0.05);
  }
  StartBoard();
  // Case does not count in the order, as "a" comes before "Drums". The invalid byte is drawn as
  // the replacement character U+FFFD.
  EXPECT_EQ(TabLabels(), (std::vector<std::string>{"My Sounds", "a|b 100%", "Drums", "\xEF\xBF\xBD bad"}));
  TapTab("a|b 100%");
  // In the key the bar becomes %7C and the percent sign %25, so the one plain bar left divides tab
  // from file.
  EXPECT_EQ(Shown(), (Grid{{"a%7Cb 100%25|x.wav"}}));
  // Four tabs are wider than the screen: the bar scrolls across to the last.
  Child("TabBar")->GetComponent<engine::ScrollRect>()->SetHorizontalNormalizedPosition(1.0f);
  // The scroll has to reach the layout before TapTab reads the tab's position.
  Frame();
  TapTab("\xEF\xBF\xBD bad");
  // The key keeps the real byte as %FF, where the label has only the replacement character.
  EXPECT_EQ(Shown(), (Grid{{"%FF bad|x.wav"}}));
}

TEST_F(FolderBoardTest, ATapPlaysTheFileAndAHoldMakesAFavouriteThatOutlivesARestart) {
  // Each start below is given this same folder, which is how favourites get from one run to the
  // next.
  const fs::path data = Scratch().path() / "data";
  StartBoard(data);
  TapTab("Drums");
  auto* kick = Find("Drums|kick.wav");
  Tap(kick);
  ASSERT_EQ(Tonwick::Instance()->sfxObjects.size(), 1u);
  const auto* source = Tonwick::Instance()->sfxObjects.front().second->GetComponent<engine::AudioSource>();
  EXPECT_EQ(source->clip->name(), (folder_ / "Drums" / "kick.wav").string());
  // The pause sets the hold apart from the tap, so that it counts as a press of its own.
  Seconds(1.0);
  Hold(kick, 1.5);
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|kick.wav"});
  // The built-in board's keys are untouched: the folder's favourites have their own prefix.
  const std::string prefix = board::StorePrefixFor(folder_);
  EXPECT_FALSE(rt->store().HasKey("FavsCount"));
  EXPECT_EQ(rt->store().GetInt(prefix + "FavsCount"), 1);
  EXPECT_EQ(rt->store().GetString(prefix + "favsList_0"), "Drums|kick.wav");
  // The built-in board's own favourite, as an earlier run of it would have stored it.
  rt->store().SetInt("FavsCount", 1);
  rt->store().SetString("favsList_0", "boing");
  // Ending the frame commits the two values before the runtime is destroyed.
  Frame();

  // The old runtime is gone before the next one opens the same data folder.
  rt.reset();
  StartBoard(data);
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|kick.wav"});
  Panel()->DisplayFavIcons();
  EXPECT_EQ(Shown(), (Grid{{"Drums|kick.wav"}}));

  // The built-in board on the same data folder has its own.
  rt.reset();
  engine::RuntimeOptions options;
  options.dataDir = data.string();
  StartEngine(std::move(options));
  WithoutAds();
  rt->LoadScene("soundboard");
  // Only the unprefixed keys are read here, so the folder's "Drums|kick.wav" does not appear.
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"boing"});
}

TEST_F(FolderBoardTest, ARefreshKeepsTheTabTheFavouritesAndTheScroll) {
  // With kick and snare this makes 32 icons, or 11 rows of three, enough for the tab to scroll.
  for (int i = 0; i < 30; ++i)
    testsupport::WriteTone(folder_ / "Drums" / ("hit " + std::to_string(i) + ".wav"), testsupport::kWav, 0.05);
  StartBoard();
  TapTab("Drums");
  Panel()->ToggleFavsIcon("Drums|kick.wav");
  auto* scroll = Child("Viewport")->GetComponent<engine::ScrollRect>();
  scroll->SetNormalizedPosition(0.5f);
  Frame();
  // The normalized position is a fraction of the height that overflows the viewport. Multiplied by
  // that height it becomes a distance, which can be compared before and after the refresh.
  const auto contentHeight = [&] { return scroll->content->size().y - scroll->ViewportRect().height; };
  const float offset = scroll->normalizedPosition() * contentHeight();
  ASSERT_GT(offset, 0.0f);

  // The changes cover a new file, a removed one, one with new contents under the same name, and a
  // new sub-folder.
  testsupport::WriteTone(folder_ / "Drums" / "clap.wav", testsupport::kWav);
  fs::remove(folder_ / "Drums" / "snare.flac");
  testsupport::WriteTone(folder_ / "Drums" / "kick.wav", testsupport::kWav, 0.5);  // was 0.2 s
  fs::create_directories(folder_ / "Zaps");
  testsupport::WriteTone(folder_ / "Zaps" / "zap.ogg", testsupport::kOgg);
  // The refresh works from the listing it is given, so the folder is listed again after the
  // changes.
  board::RefreshFolderBoard(board::ListBoardFolder(folder_));
  Frames(2);

  EXPECT_EQ(TabLabels(), (std::vector<std::string>{"My Sounds", "Drums", "Zaps"}));
  EXPECT_EQ(Tabs()->currentTab(), "Drums");
  const auto rows = Shown();
  ASSERT_FALSE(rows.empty());
  // "clap" sorts before the "hit" files and pushes them along by one place.
  EXPECT_EQ(rows.front(), (std::vector<std::string>{"Drums|clap.wav", "Drums|hit 0.wav", "Drums|hit 1.wav"}));
  for (const auto& row : rows)
    for (const auto& name : row) EXPECT_NE(name, "Drums|snare.flac");
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"Drums|kick.wav"});
  EXPECT_NEAR(scroll->normalizedPosition() * contentHeight(), offset, 1.0f);
  // A changed file is opened again.
  EXPECT_NEAR(Find("Drums|kick.wav")->GetComponent<ButtonSoundEffect>()->audioClipToPlay->length(), 0.5, 0.01);
}

TEST_F(FolderBoardTest, ARefreshWithoutAFolderBoardIsLoggedAndChangesNothing) {
  // The built-in board is running here, which is not made from a folder.
  Start("soundboard");
  board::RefreshFolderBoard(board::ListBoardFolder(folder_));
  EXPECT_TRUE(engine::Log::Contains("no board made from a folder is running"));
}

// One way for the folder to stop matching its listing, with a fragment of the message expected and
// the grid that remains. An empty grid also means that TextEmpty must show.
struct BadInputCase {
  const char* what;
  std::function<void(const fs::path& folder)> change;  // made after the folder is listed
  const char* logged;
  Grid grid;
};

const BadInputCase kBadInputCases[] = {
    {"a file that vanishes between the listing and its opening",
     [](const fs::path& folder) { fs::remove(folder / "2 bell.wav"); },
     "skipped 2 bell.wav: cannot decode audio clip",
     {{"10 boing.flac", "air horn.ogg"}}},
    {"a file longer than a board plays",
     [](const fs::path& folder) {
       // Ten minutes and a second at 1 kHz: the length is read from the header, nothing decoded.
       testsupport::WriteTone(folder / "air horn.ogg", testsupport::kWav, board::kMaxClipSeconds + 1, 0.1f, 1000);
     },
     "lasts 601 s; a board plays files of up to 600 s",
     {{"2 bell.wav", "10 boing.flac"}}},
    {"every file gone",
     [](const fs::path& folder) {
       // "broken.wav" stays behind but makes no icon. Drums loses its tab along with its last
       // readable file, hence 0 tabs.
       for (const char* name : {"2 bell.wav", "10 boing.flac", "air horn.ogg", "Drums/kick.wav", "Drums/snare.flac"})
         fs::remove(folder / name);
     },
     "0 sounds in 0 tabs",
     {}},
};

TEST_F(FolderBoardTest, BadInputGivesAMessageAndAWorkingBoard) {
  for (const auto& c : kBadInputCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder, so what an earlier one removed or replaced does not
    // carry over.
    fs::remove_all(folder_);
    testsupport::MakeSmallBoard(folder_);
    // The listing is taken before the change and handed to the loader afterwards, so the loader
    // meets files that are no longer as listed.
    const auto listing = board::ListBoardFolder(folder_);
    c.change(folder_);
    StartEngine();
    WithoutAds();
    board::LoadFolderBoard(listing, rt->resources());
    Seconds(0.2);
    EXPECT_TRUE(engine::Log::Contains(c.logged));
    EXPECT_EQ(Shown(), c.grid);
    EXPECT_EQ(Child("TextEmpty")->activeSelf(), c.grid.empty());
    Seconds(0.5);  // frames go on
    // Otherwise a message from this case could satisfy the check of a later one.
    engine::Log::ClearCaptured();
  }
}

TEST_F(FolderBoardTest, AFileThatGoesAfterTheBoardOpenedFailsItsTapOnly) {
  StartBoard();
  fs::remove(folder_ / "10 boing.flac");
  Tap(Find("10 boing.flac"));  // decoded already, or its decode fails: either way no crash
  Seconds(0.5);
  Tap(Find("2 bell.wav"));
  // The check is for any sound, not a count, because the first tap may or may not have started
  // one.
  EXPECT_FALSE(Tonwick::Instance()->sfxObjects.empty());
}

}  // namespace
