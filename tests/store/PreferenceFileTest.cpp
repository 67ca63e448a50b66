// The preference store on an SQLite file: commit batching, persistence of deletes, refusal of files
// that are not stores, lock contention with a second connection and a process dying mid-run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/SqliteBackend.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TestInChild.h"

namespace {

namespace fs = std::filesystem;
using engine::ClearFirst;
using engine::CommitMode;
using engine::Log;
using engine::LogLevel;
using engine::PreferenceCommit;
using engine::PreferenceStore;
using engine::PreferenceStoreError;
using storetest::RawDb;
using storetest::ReadBytes;
using storetest::WriteBytes;

// Each test gets its own scratch folder with a store path in it, and drives a store on that path.
// What reached the disk is judged through a second connection (RawDb) on the same file, because
// the store's own getters also answer from changes that are not committed yet. Failures are judged
// by the exception text from OpenError or by the lines caught in the log, both of which must name
// the file.
class PreferenceFileTest : public storetest::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    path_ = File("prefs.db");
  }
  storetest::LogCapture log;

  // Error lines logged so far that name the store file.
  int ErrorsNamingFile() const {
    // Counting, rather than looking for one match, lets a test tell a single report from one
    // repeated in every frame. Lines below Error level, or about another path, do not shift the
    // number.
    int count = 0;
    for (const auto& line : Log::Captured()) {
      if (line.level == LogLevel::Error && line.text.find(path_) != std::string::npos) ++count;
    }
    return count;
  }

  // Runs `open` and returns the message of the PreferenceStoreError it must throw.
  static std::string OpenError(const std::function<void()>& open) {
    // Only PreferenceStoreError is caught here; an exception of another type escapes and fails the
    // test through GoogleTest.
    try {
      open();
    } catch (const PreferenceStoreError& e) {
      return e.what();
    }
    // ADD_FAILURE works in a function that returns a value, where FAIL() would not compile. The
    // empty string returned after it also fails the caller's search for the path.
    ADD_FAILURE() << "opening did not throw";
    return {};
  }

  std::string path_;
};

TEST_F(PreferenceFileTest, OneTransactionPerFrameThatChangedSomething) {
  auto store = PreferenceStore::OpenFile(path_);
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 0) << "nothing changed, nothing committed";

  // With the theme this makes 301 keys, and deleting slot7 within the same frame leaves the 300
  // rows expected after the commit.
  for (int i = 0; i < 300; ++i) store->SetInt("slot" + std::to_string(i), i);
  store->SetString("theme", "dark");
  store->DeleteKey("slot7");
  EXPECT_EQ(store->transactionCount(), 0);
  // A count of 0 instead of an SQL error also shows that opening the store has already created the
  // table.
  RawDb other(path_);
  EXPECT_EQ(other.Query("SELECT count(*) FROM prefs"), "0") << "nothing reaches the file before the frame ends";

  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 1);
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_EQ(other.Query("SELECT count(*) FROM prefs"), "300");

  for (int frame = 0; frame < 5; ++frame) store->CommitPending();
  store->Save();
  EXPECT_EQ(store->transactionCount(), 1) << "idle frames and saves commit nothing";

  // slot1 held 1 since the loop, so 100 is a real change, and Save alone must commit it without a
  // CommitPending before it.
  store->SetInt("slot1", 100);
  store->Save();
  EXPECT_EQ(store->transactionCount(), 2);
  EXPECT_EQ(other.Query("SELECT ivalue FROM prefs WHERE key='slot1'"), "100");
}

TEST_F(PreferenceFileTest, PerWriteModeCommitsEachWrite) {
  auto store = PreferenceStore::OpenFile(path_, CommitMode::PerWrite);
  RawDb other(path_);
  store->SetInt("a", 1);
  EXPECT_EQ(store->transactionCount(), 1);
  EXPECT_EQ(other.Query("SELECT ivalue FROM prefs WHERE key='a'"), "1");
  // The second and third writes: the count goes from 1 to 3 with no CommitPending in between.
  store->SetString("b", "two");
  store->DeleteKey("a");
  EXPECT_EQ(store->transactionCount(), 3);
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_EQ(other.Query("SELECT count(*) FROM prefs WHERE key='a'"), "0");

  store->SetString("b", "two");
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 3) << "an unchanged value and an idle frame commit nothing";
  // Only b is left by now, and wiping it is one more transaction, the fourth.
  store->DeleteAll();
  EXPECT_EQ(store->transactionCount(), 4);
  EXPECT_EQ(other.Query("SELECT count(*) FROM prefs"), "0");
}

TEST_F(PreferenceFileTest, DeletesPersistAcrossRuns) {
  {
    // No commit or Close is called in this run or the next, so their changes reach the file only
    // if destroying the store writes them.
    auto run = PreferenceStore::OpenFile(path_);
    run->SetInt("a", 1);
    run->SetString("b", "bee");
    run->SetInt("c", 3);
  }
  {
    auto run = PreferenceStore::OpenFile(path_);
    run->DeleteKey("b");
  }
  {
    auto run = PreferenceStore::OpenFile(path_);
    EXPECT_EQ(run->GetInt("a"), 1);
    EXPECT_FALSE(run->HasKey("b"));
    EXPECT_EQ(run->GetInt("c"), 3);
    run->DeleteAll();
    run->SetInt("d", 4);  // written in the same frame as the wipe, so it must come after it
    run->Close();
  }
  auto last = PreferenceStore::OpenFile(path_);
  EXPECT_FALSE(last->HasKey("a"));
  EXPECT_FALSE(last->HasKey("c"));
  EXPECT_EQ(last->GetInt("d"), 4);
  last->Close();
  // The getters above could be right while stale rows remained, so the rows are counted too: only
  // d may be left.
  RawDb other(path_);
  EXPECT_EQ(other.Query("SELECT count(*) FROM prefs"), "1");
}

TEST_F(PreferenceFileTest, LargestAcceptedKeyAndTextRoundTrip) {
  const std::string key(PreferenceStore::kMaxKeyBytes, 'k');
  std::string text(PreferenceStore::kMaxStringBytes, 'x');
  // Different first and last characters make a text that was cut or shifted at either end compare
  // unequal.
  text.front() = '<';
  text.back() = '>';
  {
    auto run = PreferenceStore::OpenFile(path_);
    run->SetString(key, text);
    // A small row beside the huge one shows that the huge one does not disturb its neighbours when
    // the file is loaded.
    run->SetInt("next", 1);
  }
  auto run = PreferenceStore::OpenFile(path_);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, as EXPECT_EQ would.
  EXPECT_TRUE(run->GetString(key) == text) << "the 16 MiB text came back different";
  EXPECT_EQ(run->GetInt("next"), 1);
}

TEST_F(PreferenceFileTest, FileIsMarkedUsesWalAndIsCheckpointedOnClose) {
  auto store = PreferenceStore::OpenFile(path_);
  store->SetInt("a", 1);
  store->CommitPending();
  {
    // This connection has to be gone before the store closes: SQLite folds the log back and
    // removes it when the last connection closes, and another open one would prevent that.
    RawDb other(path_);
    EXPECT_EQ(other.Query("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.Query("PRAGMA application_id"), std::to_string(engine::SqliteBackend::kApplicationId));
    EXPECT_EQ(other.Query("PRAGMA user_version"), std::to_string(engine::SqliteBackend::kSchemaVersion));
  }
  EXPECT_TRUE(fs::exists(path_ + "-wal"));
  store->Close();
  const std::string wal = path_ + "-wal";
  // Either outcome counts as folded back: the log removed, or left with zero bytes.
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0) << "the log was not folded back on close";
}

// One kind of file that must be refused. `make` creates it at the given path, and `reason` is only
// a part of the expected message, so the rest of the wording may change freely.
struct BadFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string reason;  // expected in the message, next to the path
};

// With the right table and marker in place, a case gets past those checks, and its bad row is what
// the open refuses.
const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, svalue TEXT);";

// The cases take version 1 as readable and 2 as too new, so they have to move along when
// kSchemaVersion is raised.
std::string OurMarker(int version) {
  return "PRAGMA application_id=" + std::to_string(engine::SqliteBackend::kApplicationId) +
         "; PRAGMA user_version=" + std::to_string(version) + ";";
}

TEST_F(PreferenceFileTest, FilesThatAreNotStoresAreRefusedAndLeftAlone) {
  const std::vector<BadFile> cases = {
      {"text file", [](const std::string& p) { WriteBytes(p, std::string(50, '\n') + "volume=80\ntheme=dark\n"); },
       "file is not a database"},
      {"binary junk",
       [](const std::string& p) {
         std::string bytes(4096, '\0');
         // A fixed pattern gives the same bytes in every run. It starts with 13 and 151 (7932 %
         // 251), so it cannot be mistaken for SQLite's text header.
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919u + 13u) % 251u);
         WriteBytes(p, bytes);
       },
       "file is not a database"},
      {"SQLite database of another kind",
       [](const std::string& p) { RawDb(p).Exec("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');"); },
       "without the preference-store marker"},
      {"another application's database",
       [](const std::string& p) { RawDb(p).Exec("PRAGMA application_id=1234; CREATE TABLE t(x);"); },
       "another application"},
      {"newer format", [](const std::string& p) { RawDb(p).Exec(OurMarker(2) + kPrefsTable); }, "newer version"},
      {"marker without table", [](const std::string& p) { RawDb(p).Exec(OurMarker(1) + "CREATE TABLE t(x);"); },
       "no such table: prefs"},
      {"row of an unknown kind",
       [](const std::string& p) {
         RawDb(p).Exec(OurMarker(1) + kPrefsTable + "INSERT INTO prefs VALUES('odd', 7, NULL, NULL);");
       },
       "key 'odd' has an unknown kind 7"},
      {"integer beyond 32 bits",
       [](const std::string& p) {
         // The number is 2 to the power of 40: SQLite stores it without complaint as a 64-bit
         // integer, so the store itself has to notice that it does not fit.
         RawDb(p).Exec(OurMarker(1) + kPrefsTable + "INSERT INTO prefs VALUES('huge', 1, 1099511627776, NULL);");
       },
       "key 'huge' does not hold a 32-bit integer"},
      {"directory", [](const std::string& p) { fs::create_directory(p); }, "is a directory"},
  };
  int index = 0;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("bad" + std::to_string(index++) + ".db");
    c.make(path);
    const std::string before = ReadBytes(path);
    // The file is not made again between the two opens, so the read-only one also meets whatever
    // the first refusal left behind.
    for (const auto& [how, open] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"OpenFile", [&] { PreferenceStore::OpenFile(path); }},
             {"OpenReadOnly", [&] { PreferenceStore::OpenReadOnly(path); }}}) {
      const std::string message = OpenError(open);
      EXPECT_NE(message.find(path), std::string::npos) << how << ": " << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << how << ": " << message;
    }
    EXPECT_TRUE(ReadBytes(path) == before) << "the file was changed";
    // A log file here would mean that a refused open had already begun working on the file in WAL
    // mode.
    EXPECT_FALSE(fs::exists(path + "-wal"));
  }
}

TEST_F(PreferenceFileTest, EmptyFileStartsAnEmptyStore) {
  // SQLite takes a file of zero bytes for a valid empty database, so it carries neither marker nor
  // table and yet must not be refused.
  WriteBytes(path_, "");
  {
    // The read-only open comes first, while the file is still empty; once OpenFile and the write
    // have run, it would no longer test that state.
    auto reader = PreferenceStore::OpenReadOnly(path_);
    EXPECT_FALSE(reader->HasKey("a"));
  }
  auto store = PreferenceStore::OpenFile(path_);
  store->SetInt("a", 1);
  store->Close();
  EXPECT_EQ(PreferenceStore::OpenReadOnly(path_)->GetInt("a"), 1);
}

TEST_F(PreferenceFileTest, PlacesThatCannotHoldTheFile) {
  // A regular file stands where a folder would be needed, so "plain/sub" cannot be created,
  // whatever the permissions.
  WriteBytes(File("plain"), "x");
  const std::string underFile = File("plain/sub/prefs.db");
  std::string message = OpenError([&] { PreferenceStore::OpenFile(underFile); });
  EXPECT_NE(message.find(underFile), std::string::npos) << message;
  EXPECT_NE(message.find("cannot create its folder"), std::string::npos) << message;

  const std::string missing = File("missing.db");
  message = OpenError([&] { PreferenceStore::OpenReadOnly(missing); });
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  EXPECT_NE(message.find("does not exist"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(missing)) << "a read-only open must not create the file";
}

TEST_F(PreferenceFileTest, MissingWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  // The folder can still be entered and listed, but no new file can be made in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  // The temporary store is destroyed at the end of this statement, which writes the value; the
  // permission may be taken away only after that.
  PreferenceStore::OpenFile(path_)->SetInt("a", 1);
  fs::permissions(path_, fs::perms::owner_read);

  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  // The first case fails at creating a new file, the second at writing to an existing one whose
  // folder is writable, hence the two different reasons.
  for (const Case& c : {Case{"folder without write permission", (locked / "prefs.db").string(), "unable to open"},
                        Case{"store file without write permission", path_, "not writable"}}) {
    SCOPED_TRACE(c.name);
    const std::string message = OpenError([&] { PreferenceStore::OpenFile(c.path); });
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  EXPECT_EQ(PreferenceStore::OpenReadOnly(path_)->GetInt("a"), 1) << "reading it is still fine";
}

TEST_F(PreferenceFileTest, FileHeldExclusivelyByAnotherProcessIsRefused) {
  PreferenceStore::OpenFile(path_)->SetInt("a", 1);
  RawDb other(path_);
  // Setting the mode takes no lock by itself. The empty exclusive transaction takes it, and the
  // mode then keeps it past the COMMIT.
  other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");  // keeps the lock until closed
  const std::string message = OpenError([&] { PreferenceStore::OpenFile(path_); });
  EXPECT_NE(message.find(path_), std::string::npos) << message;
  EXPECT_NE(message.find("locked"), std::string::npos) << message;
}

TEST_F(PreferenceFileTest, FailedCommitKeepsChangesAndRetriesNextFrame) {
  auto store = PreferenceStore::OpenFile(path_);
  store->SetInt("old1", 1);
  store->SetInt("old2", 2);
  store->CommitPending();
  ASSERT_EQ(store->transactionCount(), 1);

  RawDb other(path_);
  // In WAL mode this blocks other writers but not readers, so only the store's commit fails.
  other.Exec("BEGIN IMMEDIATE");  // another writer holds the write lock
  store->DeleteAll();
  store->SetInt("volume", 80);
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 1);
  EXPECT_TRUE(store->HasPendingChanges());
  EXPECT_EQ(store->GetInt("volume"), 80) << "nothing is dropped from memory";
  // The wipe already shows in memory although the file still holds old1 and old2.
  EXPECT_FALSE(store->HasKey("old1"));
  EXPECT_EQ(ErrorsNamingFile(), 1);
  EXPECT_TRUE(Log::Contains("database is locked"));

  store->CommitPending();
  EXPECT_TRUE(store->HasPendingChanges());
  EXPECT_EQ(ErrorsNamingFile(), 1) << "a lock lasting many frames is reported once";

  other.Exec("COMMIT");
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 2);
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_TRUE(Log::Contains("saved again"));
  // A lost wipe would leave old1=1 and old2=2 in this list, and a wipe applied after the write
  // would leave no rows at all.
  EXPECT_EQ(other.Query("SELECT group_concat(key || '=' || ivalue) FROM prefs"), "volume=80")
      << "the wipe and the write both arrived, in order";
}

// The committed event is what lets the app report a write as durable: it must come only once the
// file holds the change, never for a commit that failed, and name what the commit wrote.
TEST_F(PreferenceFileTest, CommittedIsRaisedOnlyOnceTheFileHoldsTheChanges) {
  auto store = PreferenceStore::OpenFile(path_);
  // One event as the handler saw it. `inFile` is queried during the event, since a look afterwards
  // could not tell whether the event came too early.
  struct Seen {
    std::vector<std::string> keys;
    ClearFirst wiped;
    std::string inFile;
  };
  std::vector<Seen> seen;
  RawDb other(path_);
  // The handler refers to `seen` and `other`, which are destroyed before the store; the Save
  // further down leaves nothing pending for the store to commit after them.
  store->committed().Subscribe([&](const PreferenceStore& committed, const PreferenceCommit& commit) {
    EXPECT_EQ(&committed, store.get());
    seen.push_back({{commit.keys.begin(), commit.keys.end()},
                    commit.wiped,
                    other.Query("SELECT group_concat(key, ',') FROM (SELECT key FROM prefs ORDER BY key)")});
  });
  store->SetInt("b", 1);
  store->SetString("a", "x");
  store->CommitPending();
  store->CommitPending();  // nothing pending: no commit, no event

  other.Exec("BEGIN IMMEDIATE");
  store->DeleteKey("b");
  store->CommitPending();  // locked: fails, no event
  ASSERT_EQ(seen.size(), 1u);
  other.Exec("COMMIT");
  store->CommitPending();
  store->DeleteAll();
  store->SetInt("c", 3);
  store->Save();

  // This must be an ASSERT, because the lines below index three entries.
  ASSERT_EQ(seen.size(), 3u);
  // b was written before a, yet the keys are expected in sorted order.
  EXPECT_EQ(seen[0].keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(seen[0].inFile, "a,b");
  // A deleted key is named like a written one, so a listed key need not exist in the file.
  EXPECT_EQ(seen[1].keys, (std::vector<std::string>{"b"}));
  EXPECT_EQ(seen[1].inFile, "a") << "the retried delete is in the file when the event comes";
  EXPECT_EQ(seen[2].wiped, ClearFirst::Yes);
  // The wipe also removed a, but that is told by `wiped` alone; the keys list only what was
  // written after it.
  EXPECT_EQ(seen[2].keys, (std::vector<std::string>{"c"}));
  EXPECT_EQ(seen[2].inFile, "c");
}

TEST_F(PreferenceFileTest, ChangesThatCannotBeCommittedOnCloseAreReportedLost) {
  auto store = PreferenceStore::OpenFile(path_);
  store->SetInt("kept", 1);
  store->CommitPending();
  RawDb other(path_);
  other.Exec("BEGIN IMMEDIATE");
  store->SetInt("unsaved", 2);
  // A change that is merely pending is not lost yet; the count rises only when Close gives up on
  // it.
  EXPECT_EQ(store->lostChanges(), 0u);
  store->Close();  // waits a bounded time for the lock, then gives up
  EXPECT_TRUE(Log::Contains("1 unsaved change(s); they are lost"));
  EXPECT_EQ(store->lostChanges(), 1u) << "the owner can tell the run lost them";
  EXPECT_GE(ErrorsNamingFile(), 1);
  // The other writer lets go before the file is opened again, so the checks below meet no lock.
  other.Exec("COMMIT");

  auto next = PreferenceStore::OpenFile(path_);
  EXPECT_EQ(next->GetInt("kept"), 1);
  EXPECT_FALSE(next->HasKey("unsaved"));
}

// The dying process is this test in a child, on the parent's store file.
TEST_F(PreferenceFileTest, ProcessDyingMidRunLosesOnlyUncommittedChanges) {
  constexpr const char* kStoreFile = "SOUNDBOARD_TEST_STORE_FILE";
  if (testsupport::InTestChild()) {
    // The child's fixture has a scratch folder of its own, so its path_ is not the parent's file
    // and the path has to come through the environment.
    auto store = PreferenceStore::OpenFile(std::getenv(kStoreFile));
    store->SetInt("committed", 1);
    store->SetString("name", "first");
    store->CommitPending();
    // From here on nothing is committed: the parent must find 1 rather than 2, no "lost", and
    // "name" still there.
    store->SetInt("committed", 2);
    store->SetInt("lost", 3);
    store->DeleteKey("name");
    // Giving up ownership keeps the store from being destroyed, which would commit the pending
    // changes, and _exit runs no destructors or exit handlers either.
    store.release();
    ::_exit(0);  // dies without closing: no commit, no checkpoint
  }
  ASSERT_TRUE(testsupport::RunTestInChild(dir_ / "child", {{kStoreFile, path_}}))
      << "the child could not write its store";
  EXPECT_TRUE(fs::exists(path_ + "-wal")) << "the committed frame should still sit in the log";

  // Opening the file makes SQLite recover the committed frame from the log the child left.
  auto store = PreferenceStore::OpenFile(path_);
  EXPECT_EQ(store->GetInt("committed"), 1);
  EXPECT_EQ(store->GetString("name"), "first");
  EXPECT_FALSE(store->HasKey("lost"));
  store->Close();
  // The check runs after Close, on the file as the recovered store left it.
  EXPECT_EQ(RawDb(path_).Query("PRAGMA integrity_check"), "ok");
}

}  // namespace
