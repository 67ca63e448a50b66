// The folder watcher: when a burst of events counts as settled, every kind of change a board folder
// sees (a file made, renamed, removed, moved in and out; a folder made with files in it, then moved
// away), bursts reported in few changes with nothing lost, and folder trees that must not hurt (a
// symbolic link loop, 10,000 files). Changes are awaited with a generous bound, never timed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "engine/platform/FolderWatcher.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

struct BurstCase {
  const char* what;
  std::vector<double> events;
  double notDueAt;  // negative: no check
  double dueAt;
};
const BurstCase kBurstCases[] = {
    {"one event settles after the quiet time", {1.0}, 1.0 + ChangeBurst::kQuiet * 0.9, 1.0 + ChangeBurst::kQuiet},
    {"each event restarts the quiet time", {1.0, 1.08, 1.16}, 1.2, 1.16 + ChangeBurst::kQuiet},
    {"a stream never quiet is over after the longest burst",
     {1.0, 1.05, 1.1, 1.15, 1.2, 1.25, 1.3, 1.35, 1.4, 1.45},
     1.0 + ChangeBurst::kLongest * 0.9,
     1.0 + ChangeBurst::kLongest},
};

TEST(ChangeBurstTest, ABurstIsOverWhenQuietOrWhenItHasLastedTooLong) {
  for (const auto& c : kBurstCases) {
    SCOPED_TRACE(c.what);
    ChangeBurst burst;
    EXPECT_FALSE(burst.CloseIfDue(0));
    for (double t : c.events) burst.Note(t);
    EXPECT_FALSE(burst.CloseIfDue(c.notDueAt));
    EXPECT_DOUBLE_EQ(burst.due(), c.dueAt);
    EXPECT_TRUE(burst.CloseIfDue(c.dueAt));
    EXPECT_FALSE(burst.open());
    EXPECT_FALSE(burst.CloseIfDue(c.dueAt + 10));  // reported once
  }
}

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

class FolderWatcherTest : public ::testing::Test {
 protected:
  // Takes the published changes into `seen`, `changes` and `rootGone` until `done` holds or a
  // generous bound has passed; done's last answer.
  template <class Done>
  bool Collect(FolderWatcher& watcher, Done done) {
    return testsupport::WaitFor(
        [&] {
          if (done()) return true;
          if (auto change = watcher.TakeChange()) {
            ++changes;
            for (const auto& p : change->paths) seen.insert(p);
            rootGone = rootGone || change->rootGone;
          }
          return done();
        },
        20);
  }
  bool WaitForPath(FolderWatcher& watcher, const std::string& path) {
    return Collect(watcher, [&] { return seen.count(path) > 0; });
  }

  engine::IoLoop loop;
  testsupport::TempDir dir;
  fs::path outside = dir.path() / "outside";
  fs::path root = dir.path() / "board";
  std::set<std::string> seen;
  int changes = 0;
  bool rootGone = false;
};

TEST_F(FolderWatcherTest, EveryKindOfChangeIsReportedAndWakesTheOwner) {
  fs::create_directories(root / "Tab");
  fs::create_directories(outside);
  std::atomic<int> wakes{0};
  FolderWatcher watcher(loop, root, [&] { ++wakes; });
  ASSERT_TRUE(watcher.live());
  EXPECT_EQ(watcher.folders(), 2u);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  const Step steps[] = {
      {"a file made", [&] { Touch(root / "new.wav"); }, {"new.wav"}},
      {"a file renamed",
       [&] { fs::rename(root / "new.wav", root / "Tab/renamed.wav"); },
       {"new.wav", "Tab/renamed.wav"}},
      {"a file removed", [&] { fs::remove(root / "Tab/renamed.wav"); }, {"Tab/renamed.wav"}},
      {"a file moved in",
       [&] {
         Touch(outside / "in.wav");
         fs::rename(outside / "in.wav", root / "Tab/in.wav");
       },
       {"Tab/in.wav"}},
      {"a file moved out", [&] { fs::rename(root / "Tab/in.wav", outside / "in.wav"); }, {"Tab/in.wav"}},
      {"a folder moved in with files in it",
       [&] {
         fs::create_directories(outside / "Loaded");
         Touch(outside / "Loaded/a.wav");
         fs::rename(outside / "Loaded", root / "Loaded");
       },
       {"Loaded/a.wav"}},
      {"a file made in the folder moved in", [&] { Touch(root / "Loaded/b.wav"); }, {"Loaded/b.wav"}},
      {"a folder renamed in the tree", [&] { fs::rename(root / "Loaded", root / "Moved"); }, {"Loaded", "Moved"}},
      {"a file made in the renamed folder", [&] { Touch(root / "Moved/c.wav"); }, {"Moved/c.wav"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    seen.clear();
    step.act();
    for (const auto& path : step.expected) EXPECT_TRUE(WaitForPath(watcher, path)) << path;
  }
  EXPECT_GE(wakes.load(), 1);
  EXPECT_EQ(watcher.folders(), 3u);  // the root, Tab and Moved

  seen.clear();
  fs::rename(root / "Moved", outside / "Moved");
  ASSERT_TRUE(WaitForPath(watcher, "Moved"));
  EXPECT_EQ(watcher.folders(), 2u);  // what went out is no longer watched

  fs::remove_all(root);
  EXPECT_TRUE(Collect(watcher, [&] { return rootGone; }));
}

TEST_F(FolderWatcherTest, ABurstOfFilesIsReportedInFewChangesWithNoneLost) {
  fs::create_directories(root);
  FolderWatcher watcher(loop, root);
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) Touch(root / ("clip" + std::to_string(i) + ".wav"));
  ASSERT_TRUE(WaitForPath(watcher, "clip" + std::to_string(kFiles - 1) + ".wav"));
  for (int i = 0; i < kFiles; ++i) EXPECT_THAT(seen, Contains("clip" + std::to_string(i) + ".wav"));
  // Each change spans a whole burst (at least ChangeBurst::kQuiet unless the folder stayed busy).
  EXPECT_LT(changes, kFiles / 10);
}

TEST_F(FolderWatcherTest, LinkLoopsAndTenThousandFilesAreWatchedOncePerFolder) {
  fs::create_directories(root / "Tab");
  fs::create_directory_symlink(root, root / "Tab/loop");  // back to the root
  fs::create_directory_symlink(root / "Tab",
                               root / "again");  // a second way to Tab
  fs::create_directory_symlink(root / "missing", root / "dangling");
  for (int i = 0; i < 10000; ++i) std::ofstream(root / "Tab" / ("f" + std::to_string(i) + ".wav"));
  FolderWatcher watcher(loop, root);
  Touch(root / "Tab/last.wav");
  ASSERT_TRUE(WaitForPath(watcher, "Tab/last.wav"));
  EXPECT_EQ(watcher.folders(), 2u);
}

TEST(FolderWatcherStartTest, AFolderThatIsNotThereIsNotWatched) {
  IoLoop loop;
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "file");
  for (const auto& path : {dir.path() / "missing", dir.path() / "file"}) {
    FolderWatcher watcher(loop, path);
    EXPECT_FALSE(watcher.live());
    EXPECT_FALSE(watcher.TakeChange());
  }
}

}  // namespace
}  // namespace engine
