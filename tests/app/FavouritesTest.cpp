// Favourites: toggling, the favourites grid, the stored form and its durability.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include "app/PanelIcons.h"
#include "app/Prefs.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "popup/BrambleAndroid.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"

namespace {

using Grid = std::vector<std::vector<std::string>>;

class FavouritesTest : public AppFixture {
 protected:
  void StartWithStore() {
    engine::RuntimeOptions options;
    options.dataDir = dir_.string();
    Start("grid", options);
    Seconds(0.2);
  }
  PanelIcons* Panel() { return Find("MainUI")->GetComponent<PanelIcons>(); }
  engine::SceneObject* Content() { return &Find("MainUI")->transform().Find("Viewport/Content")->gameObject(); }
  engine::SceneObject* Child(const char* path) { return &Find("MainUI")->transform().Find(path)->gameObject(); }
  Grid Shown() {
    Grid rows;
    for (const auto& row : Content()->children()) {
      rows.emplace_back();
      for (const auto& icon : row->children()) rows.back().push_back(icon->name());
    }
    return rows;
  }
  engine::PreferenceStore& Store() { return rt->store(); }
  // Title and message of every pop-up window open now, oldest first.
  std::vector<std::pair<std::string, std::string>> Popups() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& w : Find("Bramble")->children())
      if (auto* window = w->GetComponent<Vintrel::Bramble::Core::BrambleAndroid>())
        out.emplace_back(window->textTitle->text, window->textMessage->text);
    return out;
  }

  testsupport::TempDir scratch_;
  std::filesystem::path dir_ = scratch_.path() / "data";
};

TEST_F(FavouritesTest, AddingAppendsAndSavesWithoutChangingTheGrid) {
  StartWithStore();
  const Grid before = Shown();
  // The names are added out of alphabetical order, so the checks tell the order of adding from a
  // sorted one.
  Panel()->ToggleFavsIcon("b");
  Panel()->ToggleFavsIcon("a");
  EXPECT_EQ(*PanelIcons::favIcons, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(Store().GetInt("FavsCount"), 2);
  EXPECT_EQ(Store().GetString("favsList_0"), "b");
  EXPECT_EQ(Store().GetString("favsList_1"), "a");
  using Popup = std::pair<std::string, std::string>;
  EXPECT_EQ(Popups(), (std::vector<Popup>{{"Success", "b added to favs"}, {"Success", "a added to favs"}}));
  Panel()->ToggleFavsIcon("b");
  EXPECT_EQ(Popups().back(), (Popup{"Success", "b removed from favs"}));
}

TEST_F(FavouritesTest, RemovingRebuildsFavouritesGridLeavingViewControlsAlone) {
  StartWithStore();
  // Four names make one full row and a rest, which shows how the favourites are laid out as well
  // as which ones appear.
  for (const char* n : {"a", "b", "c", "d"}) Panel()->ToggleFavsIcon(n);
  Panel()->DisplayFavIcons();
  EXPECT_EQ(Shown(), (Grid{{"a", "b", "c"}, {"d"}}));  // four give rows of three and one
  EXPECT_FALSE(Child("ButtonFavs")->activeSelf());
  EXPECT_TRUE(Child("ButtonExitFavs")->activeSelf());
  Panel()->ExitFavIcons();
  // Removing while the full grid shows switches it to the favourites; the controls stay.
  Panel()->ToggleFavsIcon("b");
  Frames(1);
  EXPECT_EQ(Shown(), (Grid{{"a", "c", "d"}}));
  EXPECT_TRUE(Child("ButtonFavs")->activeSelf());
  EXPECT_FALSE(Child("ButtonExitFavs")->activeSelf());
}

TEST_F(FavouritesTest, RemovingTheLastShowsTheInformationText) {
  StartWithStore();
  Panel()->ToggleFavsIcon("e");
  EXPECT_FALSE(Child("TextInfo")->activeSelf());
  // The second toggle of the same name removes it. The list is then empty, so the grid has no rows
  // and the text takes its place.
  Panel()->ToggleFavsIcon("e");
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(Child("TextInfo")->activeSelf());
  Panel()->ExitFavIcons();  // the full grid hides it again
  EXPECT_FALSE(Child("TextInfo")->activeSelf());
}

TEST_F(FavouritesTest, ShrinkingLeavesHigherKeysAsTheyWere) {
  StartWithStore();
  for (const char* n : {"a", "b", "c", "d", "e"}) Panel()->ToggleFavsIcon(n);
  // Each removal saves the shorter list over the low keys only. Without a the list b, c, d, e
  // fills keys 0 to 3 and key 4 keeps e; without c the list b, d, e leaves e at key 3; without e
  // the list b, d leaves e at key 2.
  for (const char* n : {"a", "c", "e"}) Panel()->ToggleFavsIcon(n);
  EXPECT_EQ(Store().GetInt("FavsCount"), 2);
  EXPECT_EQ(Store().GetString("favsList_0"), "b");
  EXPECT_EQ(Store().GetString("favsList_1"), "d");
  // Keys 2 to 4 keep the values of the longest list's last save that reached them.
  EXPECT_EQ(Store().GetString("favsList_2"), "e");
  EXPECT_EQ(Store().GetString("favsList_3"), "e");
  EXPECT_EQ(Store().GetString("favsList_4"), "e");
  EXPECT_TRUE(Store().HasKey("favsList_4"));
}

TEST_F(FavouritesTest, FavouritesSurviveARestartAndALargerStoredCountAppendsEmptyNames) {
  StartWithStore();
  Panel()->ToggleFavsIcon("c");
  Panel()->ToggleFavsIcon("f");
  Frames(1);
  // Only keys 0 and 1 hold names, so the load reads a third name that was never stored and gets an
  // empty one.
  Store().SetInt("FavsCount", 3);  // one more than the names stored
  rt.reset();
  StartWithStore();
  EXPECT_EQ(*PanelIcons::favIcons, (std::vector<std::string>{"c", "f", ""}));
  Panel()->DisplayFavIcons();  // the empty name has no template: logged and skipped
  EXPECT_EQ(Shown(), (Grid{{"c", "f"}}));
  EXPECT_TRUE(engine::Log::Contains("Buttons/"));
}

struct StoredCountCase {
  const char* what;
  std::function<void(engine::PreferenceStore&)> writeCount;
  std::size_t size;                 // of the loaded list
  std::vector<std::string> first;   // its first entries
  std::vector<std::string> logged;  // fragments of the one error expected; empty: no error
};

// Names are stored at 0, 1, 2 and 10 (a gap, and an index that sorts before 2 as text), beside
// keys that only look like names.
TEST_F(FavouritesTest, AStoredCountAboveAnyRealListOrNotANumberIsDamageAndOnlyStoredNamesAreRead) {
  Start("grid");
  auto& store = Store();
  store.SetString("favsList_0", "c");
  store.SetString("favsList_1", "f");
  store.SetString("favsList_2", "a");
  store.SetString("favsList_10", "b");
  store.SetString("favsList_07", "x");
  store.SetString("favsList_x", "x");
  store.SetString("favsListing", "x");
  using S = engine::PreferenceStore;
  const StoredCountCase cases[] = {
      {"a real count", [](S& s) { s.SetInt("FavsCount", 2); }, 2, {"c", "f"}, {}},
      {"missing names read as empty", [](S& s) { s.SetInt("FavsCount", 4); }, 4, {"c", "f", "a", ""}, {}},
      {"the largest real count", [](S& s) { s.SetInt("FavsCount", 65536); }, 65536, {"c", "f", "a", ""}, {}},
      {"just above it",
       [](S& s) { s.SetInt("FavsCount", 65537); },
       4,
       {"c", "f", "a", "b"},
       {"\"FavsCount\"", "65537", "damaged"}},
      {"the largest int",
       [](S& s) { s.SetInt("FavsCount", std::numeric_limits<std::int32_t>::max()); },
       4,
       {"c", "f", "a", "b"},
       {"\"FavsCount\"", "2147483647", "damaged"}},
      // Read as no favourites, the next save would write over the names.
      {"a text", [](S& s) { s.SetString("FavsCount", "2"); }, 4, {"c", "f", "a", "b"}, {"'FavsCount'", "holds a text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.writeCount(store);
    PanelIcons::favIcons->clear();
    engine::Log::ClearCaptured();
    Prefs::LoadFavIcons();
    const auto& loaded = *PanelIcons::favIcons;
    EXPECT_EQ(loaded.size(), c.size);
    EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + std::min(loaded.size(), c.first.size())),
              c.first);
    std::vector<std::string> errors;
    for (const auto& line : engine::Log::Captured())
      if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
    if (c.logged.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << "logged once";
    for (const auto& part : c.logged) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
  }
}

// The killed process is this test in a child, on the parent's data folder.
TEST_F(FavouritesTest, AToggleIsDurableOnceItsFrameHasEndedEvenIfTheProcessIsKilled) {
  constexpr const char* kDataDir = "SOUNDBOARD_TEST_DATA_DIR";
  if (testsupport::InTestChild()) {
    dir_ = std::getenv(kDataDir);
    StartWithStore();
    Panel()->ToggleFavsIcon("d");
    Frames(1);  // the toggle's frame ends: its commit is made
    _exit(0);   // killed: no shutdown, no close
  }
  StartWithStore();
  rt.reset();  // the child opens the store on its own
  ASSERT_TRUE(testsupport::RunTestInChild(scratch_.path() / "child", {{kDataDir, dir_.string()}}));
  auto store = engine::PreferenceStore::OpenFile((dir_ / "preferences.db").string());
  EXPECT_EQ(store->GetInt("FavsCount"), 1);
  EXPECT_EQ(store->GetString("favsList_0"), "d");
}

TEST_F(FavouritesTest, AToggleWithAThousandFavouritesCommitsInOneTransaction) {
  StartWithStore();
  // The names go straight into the list, which avoids a thousand toggles with a save and a pop-up
  // each.
  for (int i = 0; i < 1000; ++i) PanelIcons::favIcons->push_back("n" + std::to_string(i));
  Prefs::SaveFavIcons();
  // The frame commits the large save before the count is taken, so the difference below belongs to
  // the toggle alone.
  Frames(1);
  const auto before = Store().transactionCount();
  // Taking out the first name is the widest change: n1 to n999 all move down one key, and with the
  // new count they must still share one transaction.
  Panel()->ToggleFavsIcon("n0");  // removal: every later key shifts down
  Frames(1);
  EXPECT_EQ(Store().transactionCount() - before, 1);
  EXPECT_EQ(Store().GetString("favsList_0"), "n1");
  EXPECT_EQ(Store().GetInt("FavsCount"), 999);
}

}  // namespace
