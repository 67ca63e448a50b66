// Behaviour of the preference store that does not depend on the storage: typed reads and writes
// (checked in memory and again after a file round trip), commit bookkeeping and rejected writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/store/StoreTestSupport.h"

namespace {

using engine::CommitMode;
using engine::PreferenceStore;
using engine::PreferenceStoreError;

// No case stores -7, so getting it back means GetInt fell back; a 0 could not be told from the
// stored zero of the "zero" case.
constexpr std::int32_t kIntDefault = -7;
// Likewise stored by no case, and not empty, so a stored "" can be told from a fallback.
const std::string kTextDefault = "fallback";

// One write sequence and what a single key must answer afterwards. Both getters are asked whatever
// type the key holds, so at least one of them has to return its default.
struct TypedCase {
  const char* name;
  std::function<void(PreferenceStore&)> write;
  // The one key looked up afterwards; the write may touch others, as in the "wiped" case, which
  // sets "a" and "b" and looks at "b".
  std::string key;
  bool present;
  std::int32_t asInt;    // GetInt(key, kIntDefault)
  std::string asString;  // GetString(key, kTextDefault)
};

// The explicit length keeps all four bytes: 'a', zero, 'b', 0xff. Built from the literal alone,
// the string would stop at the zero and hold just "a".
const std::string kBinaryText("a\0b\xff", 4);

std::vector<TypedCase> TypedCases() {
  using S = PreferenceStore;
  // The limits are captured by value because the lambdas are called after this function has
  // returned.
  const auto kMin = std::numeric_limits<std::int32_t>::min();
  const auto kMax = std::numeric_limits<std::int32_t>::max();
  // Getters must not convert between types: "digits" holds the text "42", so GetInt gives -7 and
  // not 42.
  return {
      {"missing key", [](S&) {}, "absent", false, kIntDefault, kTextDefault},
      {"int", [](S& s) { s.SetInt("volume", 80); }, "volume", true, 80, kTextDefault},
      {"zero is a value, not the default", [](S& s) { s.SetInt("zero", 0); }, "zero", true, 0, kTextDefault},
      {"int minimum", [=](S& s) { s.SetInt("min", kMin); }, "min", true, kMin, kTextDefault},
      {"int maximum", [=](S& s) { s.SetInt("max", kMax); }, "max", true, kMax, kTextDefault},
      {"text", [](S& s) { s.SetString("theme", "dark"); }, "theme", true, kIntDefault, "dark"},
      {"empty text is a value", [](S& s) { s.SetString("empty", ""); }, "empty", true, kIntDefault, ""},
      {"digits stay text", [](S& s) { s.SetString("digits", "42"); }, "digits", true, kIntDefault, "42"},
      {"text with zero and high bytes, unicode key",
       [](S& s) { s.SetString("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87/\xc3\xbc", kBinaryText); },
       "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87/\xc3\xbc", true, kIntDefault, kBinaryText},
      {"int replaced by text",
       [](S& s) {
         // The second write has to replace the type as well as the value: GetInt must then give
         // -7, not the earlier 5.
         s.SetInt("k", 5);
         s.SetString("k", "b");
       },
       "k", true, kIntDefault, "b"},
      {"text replaced by int",
       [](S& s) {
         s.SetString("k", "a");
         s.SetInt("k", 5);
       },
       "k", true, 5, kTextDefault},
      {"deleted",
       [](S& s) {
         // Set and delete come with no commit between them, so the delete has to cancel a write
         // that is still pending.
         s.SetInt("gone", 1);
         s.DeleteKey("gone");
       },
       "gone", false, kIntDefault, kTextDefault},
      {"deleting a missing key", [](S& s) { s.DeleteKey("never"); }, "never", false, kIntDefault, kTextDefault},
      {"wiped",
       [](S& s) {
         s.SetInt("a", 1);
         s.SetInt("b", 2);
         s.DeleteAll();
       },
       "b", false, kIntDefault, kTextDefault},
      {"written again after a wipe",
       [](S& s) {
         // Order matters here: the text is written after the wipe and must outlive it. A commit
         // that applied the wipe last would lose "again".
         s.SetInt("a", 1);
         s.DeleteAll();
         s.SetString("a", "again");
       },
       "a", true, kIntDefault, "again"},
  };
}

// Uses EXPECT checks, so one wrong answer does not hide the others; the trace adds the case name
// and the phase to each failure.
void ExpectAnswers(const PreferenceStore& store, const TypedCase& c, const char* when) {
  SCOPED_TRACE(std::string(c.name) + " (" + when + ")");
  EXPECT_EQ(store.HasKey(c.key), c.present);
  EXPECT_EQ(store.GetInt(c.key, kIntDefault), c.asInt);
  EXPECT_EQ(store.GetString(c.key, kTextDefault), c.asString);
}

class PreferenceStoreTest : public storetest::ScratchDir {};

TEST_F(PreferenceStoreTest, TypedReadsInMemory) {
  for (const TypedCase& c : TypedCases()) {
    // A new store per case, because cases reuse keys such as "k" and "a" and a leftover value
    // would change the answers.
    auto store = PreferenceStore::InMemory();
    c.write(*store);
    // Reads must already see writes that are not committed yet; the same answers are asked again
    // after the commit.
    ExpectAnswers(*store, c, "before commit");
    store->CommitPending();
    EXPECT_FALSE(store->HasPendingChanges()) << c.name;
    ExpectAnswers(*store, c, "after commit");
  }
}

TEST_F(PreferenceStoreTest, TypedReadsSurviveCloseAndReopen) {
  int index = 0;
  for (const TypedCase& c : TypedCases()) {
    // A new folder level per case also checks that missing folders are created.
    const std::string path = File("case" + std::to_string(index++) + "/prefs.db");
    {
      auto firstRun = PreferenceStore::OpenFile(path);
      c.write(*firstRun);
    }  // the destructor commits and closes
    // Opened on the same path after the first store is gone, so the answers can only come from the
    // file.
    auto secondRun = PreferenceStore::OpenFile(path);
    ExpectAnswers(*secondRun, c, "next run");
    // The second store is still open here, so a read-only store has to open and read next to it.
    auto reader = PreferenceStore::OpenReadOnly(path);
    ExpectAnswers(*reader, c, "read-only");
  }
}

TEST_F(PreferenceStoreTest, DefaultsOfTheGetters) {
  auto store = PreferenceStore::InMemory();
  store->SetString("text", "x");
  store->SetInt("number", 3);
  // With no default given, the getters fall back to 0 and "", both for a key of the other type and
  // for a missing one.
  EXPECT_EQ(store->GetInt("text"), 0);
  EXPECT_EQ(store->GetString("number"), "");
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_EQ(store->GetString("missing"), "");
}

// Each read is paired with the fragments its one error line must contain.
struct ReadCase {
  const char* name;
  std::function<void(const PreferenceStore&)> read;  // checks the answer
  std::vector<std::string> errorNames;               // empty: nothing may be logged as an error
};

// A stored value of the other type still reads as the default, but never silently: a damaged or
// foreign store would otherwise be overwritten on the next write without a word.
TEST_F(PreferenceStoreTest, ReadingAKeyThatHoldsTheOtherTypeIsLoggedAsAnError) {
  auto store = PreferenceStore::InMemory();
  // A text made of digits, read below with default 5: getting 5 rather than 3 shows that the text
  // is not parsed.
  store->SetString("FavsCount", "3");
  store->SetInt("favsList_0", 7);
  const std::vector<ReadCase> cases = {
      {"int read of a text",
       [](const PreferenceStore& s) { EXPECT_EQ(s.GetInt("FavsCount", 5), 5); },
       {"'FavsCount'", "holds a text"}},
      {"text read of an int",
       [](const PreferenceStore& s) { EXPECT_EQ(s.GetString("favsList_0", "d"), "d"); },
       {"'favsList_0'", "holds an integer"}},
      {"int read of an int", [](const PreferenceStore& s) { EXPECT_EQ(s.GetInt("favsList_0"), 7); }, {}},
      {"text read of a text", [](const PreferenceStore& s) { EXPECT_EQ(s.GetString("FavsCount"), "3"); }, {}},
      {"missing key",
       [](const PreferenceStore& s) {
         // A missing key is an ordinary answer, so neither getter may log an error for it.
         EXPECT_EQ(s.GetInt("absent", 1), 1);
         EXPECT_EQ(s.GetString("absent", "x"), "x");
       },
       {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the read, since it keeps only what is logged while it lives, and renewed for
    // each case.
    storetest::LogCapture log;
    c.read(*store);
    const auto errors = storetest::LogCapture::Errors();
    if (c.errorNames.empty()) {
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // list.
      EXPECT_TRUE(errors.empty()) << errors.front();
      continue;
    }
    // ASSERT rather than EXPECT: it leaves the test when the count is wrong, which guards
    // errors[0] below. One mismatched read must log exactly one error.
    ASSERT_EQ(errors.size(), 1u);
    for (const auto& part : c.errorNames) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
  }
}

TEST_F(PreferenceStoreTest, OnlyRealChangesArePending) {
  auto store = PreferenceStore::InMemory();
  EXPECT_FALSE(store->HasPendingChanges());
  store->DeleteKey("missing");
  store->DeleteAll();
  EXPECT_FALSE(store->HasPendingChanges()) << "deleting what is not there changes nothing";

  store->SetInt("volume", 3);
  store->SetString("theme", "dark");
  EXPECT_TRUE(store->HasPendingChanges());
  // Two pending writes go out in a single transaction, hence a count of 1.
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 1);

  store->SetInt("volume", 3);
  store->SetString("theme", "dark");
  EXPECT_FALSE(store->HasPendingChanges()) << "writing the value a key holds changes nothing";
  // With nothing pending, a commit must not start a transaction, so the count stays at 1.
  store->CommitPending();
  EXPECT_EQ(store->transactionCount(), 1);

  store->SetString("volume", "3");
  EXPECT_TRUE(store->HasPendingChanges()) << "the same digits as text are a change of type";
}

struct RejectedWrite {
  const char* name;
  std::function<void(PreferenceStore&)> write;
  std::string fragment;  // expected in the message
};

TEST_F(PreferenceStoreTest, InvalidWritesThrowAndChangeNothing) {
  // One byte over the limit, the smallest length that must be refused: 1024 + 1 = 1025, the number
  // expected in the message.
  const std::string longKey(PreferenceStore::kMaxKeyBytes + 1, 'k');
  // Again one over: 16 * 1024 * 1024 + 1 = 16777217 bytes. The lambdas take both strings by
  // reference, which holds because they are called only within this test.
  const std::string bigText(PreferenceStore::kMaxStringBytes + 1, 'x');
  const std::vector<RejectedWrite> cases = {
      {"empty key, int", [](PreferenceStore& s) { s.SetInt("", 1); }, "must not be empty"},
      {"empty key, text", [](PreferenceStore& s) { s.SetString("", "v"); }, "must not be empty"},
      {"empty key, delete", [](PreferenceStore& s) { s.DeleteKey(""); }, "must not be empty"},
      {"key too long, int", [&](PreferenceStore& s) { s.SetInt(longKey, 1); }, "limited to 1024 bytes"},
      {"key too long, delete", [&](PreferenceStore& s) { s.DeleteKey(longKey); }, "(1025 bytes)"},
      {"text too large", [&](PreferenceStore& s) { s.SetString("clip", bigText); },
       "'clip': a text of 16777217 bytes is over the limit of 16777216 bytes"},
  };
  for (const RejectedWrite& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = PreferenceStore::InMemory();
    // A try block instead of EXPECT_THROW, because the message is checked too.
    try {
      c.write(*store);
      ADD_FAILURE() << "no exception";
    } catch (const PreferenceStoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    // Checked after the exception: a refused write must not stay behind as a pending change.
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_FALSE(store->HasKey("clip"));
  }
}

// Writes on a store that takes none: closed (in memory or file) or opened read-only.
TEST_F(PreferenceStoreTest, StoresThatTakeNoWrites) {
  const std::string path = File("prefs.db");
  {
    auto seed = PreferenceStore::OpenFile(path);
    seed->SetInt("k", 7);
  }
  // Read after the seeding store has closed and committed, as the baseline for the comparison at
  // the end.
  const std::string seeded = storetest::ReadBytes(path);

  // A way to make a store that refuses writes, and the word its messages must give as the reason.
  struct StoreCase {
    const char* name;
    std::function<std::unique_ptr<PreferenceStore>()> make;
    std::string reason;
  };
  const std::vector<StoreCase> stores = {
      {"closed in-memory",
       [] {
         // The 7 is set before Close and must stay readable afterwards, although the store then
         // refuses writes.
         auto s = PreferenceStore::InMemory();
         s->SetInt("k", 7);
         s->Close();
         return s;
       },
       "closed"},
      {"closed file",
       [&] {
         auto s = PreferenceStore::OpenFile(path);
         s->Close();
         return s;
       },
       "closed"},
      {"read-only file", [&] { return PreferenceStore::OpenReadOnly(path); }, "read-only"},
  };
  const std::vector<RejectedWrite> writes = {
      {"SetInt", [](PreferenceStore& s) { s.SetInt("k", 1); }, "key 'k'"},
      {"SetString", [](PreferenceStore& s) { s.SetString("k", "v"); }, "key 'k'"},
      {"DeleteKey", [](PreferenceStore& s) { s.DeleteKey("k"); }, "key 'k'"},
      {"DeleteAll", [](PreferenceStore& s) { s.DeleteAll(); }, "delete all keys"},
  };
  for (const StoreCase& sc : stores) {
    for (const RejectedWrite& w : writes) {
      SCOPED_TRACE(std::string(sc.name) + " / " + w.name);
      // Made anew for each pair of store and write, so no write attempt can affect the next.
      auto store = sc.make();
      try {
        w.write(*store);
        ADD_FAILURE() << "no exception";
      } catch (const PreferenceStoreError& e) {
        // The message must say both why the write was refused and what it was aimed at: the key,
        // or all keys for DeleteAll.
        const std::string message = e.what();
        EXPECT_NE(message.find(sc.reason), std::string::npos) << message;
        EXPECT_NE(message.find(w.fragment), std::string::npos) << message;
      }
      // A write that slipped through would show here: SetInt would give 1, and SetString or either
      // delete would give the default 0.
      EXPECT_EQ(store->GetInt("k"), 7) << "reads keep answering";
      store->CommitPending();  // harmless on such a store
      store->Save();
      EXPECT_FALSE(store->HasPendingChanges());
    }
  }
  // By now every store of the loops has been destroyed, so this also covers opening, closing and
  // destruction: the bytes must be identical.
  EXPECT_EQ(storetest::ReadBytes(path), seeded) << "nothing reached the file";
}

TEST_F(PreferenceStoreTest, InMemoryStoreHasNoPath) {
  auto store = PreferenceStore::InMemory();
  EXPECT_EQ(store->path(), "");
  auto file = PreferenceStore::OpenFile(File("p.db"));
  EXPECT_EQ(file->path(), File("p.db"));
}

}  // namespace
