// Crash safety of the favourites: the real binary runs headless on one data folder through a
// seeded random script of holds on icons, pop-up closes and view switches, and is killed with
// SIGKILL after a random stretch of real time, trial after trial. After each kill the store must
// open, pass SQLite's integrity check, hold a name at every index below "FavsCount", and hold
// every list that the debug log reported as committed ("favourites commit frame N: [...]", written
// once the transaction is in the file; a "favourites save" line before it names the list handed
// to the store). The kill moment is real time and varies from run to run;
// the checks depend only on the log and the store. SOUNDBOARD_CRASH_TRIALS sets the number of
// trials (a handful by default; `make soak` runs 200); the last one runs to the end of its script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "reliability/ReliabilitySupport.h"
#include "store/StoreTestSupport.h"
#include "support/AppFixture.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Favourites = std::vector<std::string>;

// Points of the default board on the phone screen, in layout units: the centres of the first five
// rows of icons, the view switch (favourites and all icons share its place) and the OK button of
// a one-button pop-up. A point with nothing on it is a harmless tap.
const int kColumns[] = {252, 540, 828};
const int kRows[] = {360, 624, 888, 1152, 1416};
constexpr const char* kViewSwitch = "@972,100";
constexpr const char* kPopupOk = "@838,1150";

// A script of `steps` random actions: holds long enough to toggle a favourite (each followed by a
// close of its pop-up), short holds and taps that only play, and view switches.
std::string RandomScript(std::mt19937& rng, int steps) {
  std::ostringstream s;
  s << "wait 0.3\n";
  auto cell = [&] { return "@" + std::to_string(kColumns[rng() % 3]) + "," + std::to_string(kRows[rng() % 5]); };
  std::uniform_real_distribution<double> holdLength(1.05, 1.5);
  for (int i = 0; i < steps; ++i) {
    const unsigned pick = rng() % 20;
    if (pick < 12) {
      s << "hold " << cell() << " " << holdLength(rng) << "\nwait 0.3\ntap " << kPopupOk << "\nwait 0.25\n";
    } else if (pick < 15) {
      s << "tap " << kViewSwitch << "\nwait 0.2\n";
    } else if (pick < 18) {
      s << "tap " << cell() << "\nwait 0.1\n";
    } else {
      s << "hold " << cell() << " 0.5\nwait 0.1\n";
    }
  }
  s << "quit\n";
  return s.str();
}

// The favourites lines of a run's log, in order: each list handed to the store ("save") and each
// list the store reported in the file ("commit"). Only whole lines count: the kill may cut the
// last one short.
struct Traced {
  bool committed;
  Favourites list;
};
std::vector<Traced> TracedFavourites(const std::string& log) {
  std::vector<Traced> traced;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line(log.data() + start, end - start);
    for (const bool committed : {false, true}) {
      const std::string_view tag = committed ? "favourites commit frame " : "favourites save frame ";
      const auto at = line.find(tag);
      if (at == std::string_view::npos) continue;
      const auto colon = line.find(": ", at + tag.size());
      if (colon == std::string_view::npos) {
        ADD_FAILURE() << "a favourites line without its list: " << line;
        continue;
      }
      traced.push_back({committed, nlohmann::json::parse(line.substr(colon + 2)).get<Favourites>()});
    }
  }
  return traced;
}

// True when `after` is `before` with one toggle: one name appended that was not there, or one
// name taken out with the others in order.
bool OneToggleApart(const Favourites& before, const Favourites& after) {
  if (after.size() == before.size() + 1)
    return std::equal(before.begin(), before.end(), after.begin()) &&
           std::find(before.begin(), before.end(), after.back()) == before.end();
  if (after.size() + 1 != before.size()) return false;
  for (std::size_t skip = 0; skip < before.size(); ++skip) {
    Favourites without = before;
    without.erase(without.begin() + static_cast<long>(skip));
    if (without == after) return true;
  }
  return false;
}

std::string Describe(const Favourites& list) { return nlohmann::json(list).dump(); }

// The list as the next start of the app reads it; a failure when a name below the count is
// missing or the store does not open.
Favourites StoredFavourites(const fs::path& file) {
  testsupport::LogCapture quiet;
  auto store = engine::PreferenceStore::OpenFile(file.string());
  const int count = store->GetInt("FavsCount", 0);
  EXPECT_GE(count, 0);
  Favourites list;
  for (int i = 0; i < count; ++i) {
    const std::string key = "favsList_" + std::to_string(i);
    EXPECT_TRUE(store->HasKey(key)) << "FavsCount is " << count << " but " << key << " is missing";
    list.push_back(store->GetString(key));
  }
  return list;
}

// The contract the kill trials rest on: a save line when the list goes to the store, and a commit
// line only once the file holds it; a commit that fails (another process holds the lock) reports
// nothing until its retry is in.
class FavouritesTraceTest : public AppFixture {};

TEST_F(FavouritesTraceTest, ACommitLineComesOnlyOnceTheFileHoldsTheList) {
  engine::RuntimeOptions options;
  options.resourceRoots = engine::Runtime::BuiltInResourceRoots();
  options.dataDir = Scratch().File("data");
  Start("soundboard", options);
  Seconds(0.3);
  auto traced = [] {
    std::string text;
    for (const auto& line : engine::Log::Captured())
      if (line.level == engine::LogLevel::Debug && line.text.starts_with("favourites ")) text += line.text + "\n";
    return text;
  };
  storetest::RawDb other(Scratch().File("data/preferences.db"));
  other.Exec("BEGIN IMMEDIATE");
  engine::Log::ClearCaptured();
  Find("MainUI")->GetComponent<PanelIcons>()->ToggleFavsIcon("boing");
  const auto saved = rt->engine().frameCount();
  Frames(2);  // both commits fail on the lock
  EXPECT_EQ(traced(), "favourites save frame " + std::to_string(saved) + ": [\"boing\"]\n");

  other.Exec("COMMIT");
  Frame();
  EXPECT_EQ(traced(), "favourites save frame " + std::to_string(saved) + ": [\"boing\"]\nfavourites commit frame " +
                          std::to_string(rt->engine().frameCount()) + ": [\"boing\"]\n");
  EXPECT_EQ(other.Query("SELECT ivalue FROM prefs WHERE key = 'FavsCount'"), "1");
}

TEST(CrashSafetyTest, KilledAtRandomMomentsTheStoreKeepsEveryReportedCommit) {
  const int trials = static_cast<int>(reliability::EnvNumber("SOUNDBOARD_CRASH_TRIALS", 5));
  const auto seed = reliability::SoakSeed();
  std::mt19937 rng(seed);
  testsupport::TempDir dir("soundboard_crash");
  const auto data = dir.path() / "data";
  const auto db = data / "preferences.db";
  {
    // An earlier run closed the consent panel, so every trial starts on the board.
    testsupport::LogCapture quiet;
    engine::PreferenceStore::OpenFile(db.string())->SetInt("ConsentSet", 1);
  }

  // Each check opens the store, which would log a line a trial.
  engine::Log::SetLevel(engine::LogLevel::Error);
  Favourites known;  // the list the store held after the last check
  int killedRunning = 0, reported = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial) + " of seed " + std::to_string(seed) +
                 " (SOUNDBOARD_SOAK_SEED repeats the scripts; the kill moments are real time)");
    const auto script = dir.path() / "script.txt";
    std::ofstream(script) << RandomScript(rng, 120);
    const auto log = dir.path() / "log.txt";
    testsupport::ChildOptions options;
    options.args = {
        "--headless", "--seed",     std::to_string(rng()), "--ads-config", "none",          "--remote-config",
        "none",       "--data-dir", data.string(),         "--script",     script.string(), "--log-level",
        "debug"};
    options.scratch = dir.path();
    options.name = "app";
    // Kills land anywhere from the start-up (store not open yet) to well into the script.
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(rng));
    options.errFile = log;
    testsupport::ChildProcess app(SOUNDBOARD_BINARY, options);
    ASSERT_TRUE(app.started()) << app.error();
    // The last trial runs to its end, so that every set checks commits and the final save on quit
    // however early its kills came.
    const bool last = trial == trials - 1;
    if (!last) std::this_thread::sleep_for(delay);
    if (last || app.Ended()) {
      ASSERT_EQ(app.Wait(300), 0) << "the run " << app.Describe() << "\n" << app.err();
    } else {
      app.Kill();
      ++killedRunning;
    }

    // Each save is one toggle of the list before it (the first, of what the store held), and each
    // commit reports the last save.
    Favourites saved = known, committed = known;
    bool savedSinceCommit = false;
    for (const auto& [isCommit, list] : TracedFavourites(app.err())) {
      if (isCommit) {
        ASSERT_EQ(list, saved) << "a commit reports another list than the last save";
        committed = list;
        savedSinceCommit = false;
        ++reported;
      } else {
        ASSERT_TRUE(OneToggleApart(saved, list)) << "a save of " << Describe(list) << " is no single toggle of "
                                                 << Describe(saved) << ": the run did not start from the stored list";
        saved = list;
        savedSinceCommit = true;
      }
    }

    ASSERT_EQ(storetest::RawDb(db.string()).Query("PRAGMA integrity_check"), "ok");
    const Favourites stored = StoredFavourites(db);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The file holds the last reported commit, or the save after it, committed with its line not
    // yet written.
    ASSERT_TRUE(stored == committed || (savedSinceCommit && stored == saved))
        << "the store holds " << Describe(stored) << ", the last reported commit was " << Describe(committed)
        << (savedSinceCommit ? ", the last save " + Describe(saved) : std::string());
    known = stored;
  }
  std::cout << "[ crash    ] " << trials << " trials of seed " << seed << ": " << killedRunning
            << " killed while running, " << reported << " reported commits, " << known.size()
            << " favourites at the end\n";
  engine::Log::SetLevel(engine::LogLevel::Info);
  EXPECT_GT(reported, 0) << "the script toggled nothing";
}

}  // namespace
