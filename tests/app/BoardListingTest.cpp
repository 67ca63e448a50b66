// Reading a board folder: its tabs and order, what is left out and why, the icon keys, initials,
// colours and the favourites' key prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/BoardListing.h"
#include "support/SoundFolder.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using board::BoardFolderError;
using board::ListBoardFolder;

struct OrderCase {
  const char* before;
  const char* after;
};
const OrderCase kOrderCases[] = {
    {"2", "10"},  // numbers by value, not by their first digit
    {"track 9b", "track 10a"},
    {"apple", "Bell"},                                  // letters ignore case
    {"x01", "x1"},                                      // equal values: byte order decides, so the order is total
    {"a", "a1"},                                        // a prefix first
    {"9", "a"},                                         // digits before letters, as in plain byte order
    {"Z", "z"},                                         // names that tie otherwise compare byte by byte
    {"99999999999999999999", "100000000000000000000"},  // longer than any integer type
};

TEST(BoardListingTest, NaturalOrderComparesNumbersByValueAndIsTotal) {
  for (const auto& c : kOrderCases) {
    SCOPED_TRACE(std::string(c.before) + " < " + c.after);
    EXPECT_TRUE(board::NaturalLess(c.before, c.after));
    EXPECT_FALSE(board::NaturalLess(c.after, c.before));
  }
  // A name is not less than itself. Sorting with std::sort requires this of its comparison, and an
  // order that answered true for equal names would make the sort undefined.
  EXPECT_FALSE(board::NaturalLess("same 2", "same 2"));
}

struct KeyCase {
  const char* tab;
  const char* file;
  const char* key;
};
const KeyCase kKeyCases[] = {
    {"", "air horn.wav", "air horn.wav"},
    {"Drums", "kick.wav", "Drums|kick.wav"},
    {"", "a|b.wav", "a%7Cb.wav"},  // the separator of a name is escaped
    {"a|b", "c.wav", "a%7Cb|c.wav"},
    {"", "100%.wav", "100%25.wav"},      // and the escape character itself
    {"", "\xFF\xFE.wav", "%FF%FE.wav"},  // bytes that are not UTF-8
    {"", "line\nbreak.wav", "line%0Abreak.wav"},
    {"Käse", "\"quoted\" 'name'.wav", "Käse|\"quoted\" 'name'.wav"},
    {"", "-dash.wav", "-dash.wav"},
};

TEST(BoardListingTest, IconKeysNameTabAndFileAndAreEscaped) {
  for (const auto& c : kKeyCases) {
    SCOPED_TRACE(c.key);
    const auto key = board::IconKey(c.tab, c.file);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(key.find('/'), std::string::npos);
    // ValidUtf8 giving back its input unchanged is the test for a key that is already valid, even
    // where the name held stray bytes such as 0xFF.
    EXPECT_EQ(board::ValidUtf8(key), key);
  }
  // What a key part stands for, for showing it.
  EXPECT_EQ(board::KeyPartText(board::TabKey("a|b 100%")), "a|b 100%");
  // The way back is for display only: the escaped 0xFF is no UTF-8, so it shows as the replacement
  // character U+FFFD and the original byte cannot be recovered from the text.
  EXPECT_EQ(board::KeyPartText(board::TabKey("\xFF bad")), "\xEF\xBF\xBD bad");
  // A tab "a" holding "b|c" and a tab "a|b" holding "c" stay apart.
  EXPECT_NE(board::IconKey("a", "b|c.wav"), board::IconKey("a|b", "c.wav"));
}

struct InitialsCase {
  const char* label;
  const char* initials;
};
const InitialsCase kInitialsCases[] = {
    {"air horn", "AH"},
    {"boing", "B"},
    {"big_bad-wolf", "BB"},
    {"10 boing", "B"},
    {"01 02", "00"},
    {"élan vital", "éV"},
    {"", "?"},
    {" - ", "?"},
    // A whole character even when it takes several code points: an emoji, one with its skin tone,
    // a letter with a combining accent, a flag.
    {"🔔 bell", "🔔B"},
    {"👍🏽 yes", "👍🏽Y"},
    {"e\u0301cole x", "e\u0301X"},
    {"🇫🇷 paris", "🇫🇷P"},
};

TEST(BoardListingTest, InitialsComeFromTheFirstTwoWordsPreferringWordsOverNumbers) {
  for (const auto& c : kInitialsCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(board::Initials(c.label), c.initials);
  }
}

struct ShortCase {
  const char* text;
  std::size_t characters;
  const char* shown;
};
const ShortCase kShortCases[] = {
    {"exactly 16 chars", 16, "exactly 16 chars"},
    {"seventeen letters", 16, "seventeen lette\u2026"},
    {"ééééé", 4, "ééé\u2026"},  // characters, not bytes
    {"\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FDab", 4,
     "\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD\u2026"},  // a toned thumb and a flag stay whole
    {"", 4, ""},
};

TEST(BoardListingTest, ShortenedCutsOnlyLongerTextsAtCharacters) {
  for (const auto& c : kShortCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(board::Shortened(c.text, c.characters), c.shown);
  }
}

TEST(BoardListingTest, DiscColoursFollowTheNameAlone) {
  EXPECT_EQ(board::DiscColour("air horn"), board::DiscColour("air horn"));
  std::set<std::string> colours;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    const auto colour = board::DiscColour(name);
    ASSERT_EQ(colour.size(), 7u);
    EXPECT_EQ(colour[0], '#');
    colours.insert(colour);
  }
  // Names may share a colour, so eight names need only five different ones; a constant colour
  // would still fail.
  EXPECT_GT(colours.size(), 4u);
}

TEST(BoardListingTest, EachFolderHasItsOwnStorePrefix) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "one");
  fs::create_directories(dir.path() / "two");
  const auto one = board::StorePrefixFor(dir.path() / "one");
  // The same folder spelled by a detour through "two" must give the same prefix, or its favourites
  // would depend on how the path was typed.
  EXPECT_EQ(one, board::StorePrefixFor(dir.path() / "two" / ".." / "one"));
  EXPECT_NE(one, board::StorePrefixFor(dir.path() / "two"));
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // check.
  EXPECT_EQ(one.rfind("board.", 0), 0u);
}

std::vector<std::string> TabNames(const board::BoardListing& listing) {
  std::vector<std::string> names;
  for (const auto& tab : listing.tabs) names.push_back(tab.name);
  return names;
}

std::vector<std::string> Labels(const board::BoardTab& tab) {
  std::vector<std::string> labels;
  for (const auto& file : tab.files) labels.push_back(file.label);
  return labels;
}

bool Mentions(const board::BoardListing& listing, const std::string& fragment) {
  return std::any_of(listing.skipped.begin(), listing.skipped.end(),
                     [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

TEST(BoardListingTest, TopLevelFilesComeFirstThenOneTabPerSubFolderEachInNaturalOrder) {
  testsupport::TempDir dir;
  testsupport::MakeSmallBoard(dir.path());
  fs::create_directories(dir.path() / "10 more");
  testsupport::WriteText(dir.path() / "10 more" / "x.wav", "");
  fs::create_directories(dir.path() / "2 less");
  testsupport::WriteText(dir.path() / "2 less" / "y.wav", "");
  // A sub-folder without files gives no tab and a dot file no icon, and neither is reported as
  // skipped.
  fs::create_directories(dir.path() / "empty");
  testsupport::WriteText(dir.path() / ".hidden.wav", "");

  const auto listing = ListBoardFolder(dir.path());
  EXPECT_EQ(listing.name, dir.path().filename().string());
  EXPECT_EQ(TabNames(listing), (std::vector<std::string>{"", "2 less", "10 more", "Drums"}));
  // The listing does not judge contents: "broken.wav" is for the clip loader to refuse.
  EXPECT_EQ(Labels(listing.tabs[0]), (std::vector<std::string>{"2 bell", "10 boing", "air horn", "broken"}));
  EXPECT_EQ(Labels(listing.tabs[3]), (std::vector<std::string>{"kick", "snare"}));
  EXPECT_EQ(listing.tabs[3].files[0].key, "Drums|kick.wav");
  EXPECT_EQ(listing.tabs[3].files[0].file, dir.path() / "Drums" / "kick.wav");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(listing.skipped.empty()) << listing.skipped.front();
}

TEST(BoardListingTest, EntriesThatCannotBeTabsOrFilesAreLeftOutWithTheirReason) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.path() / "a.wav", "");
  fs::create_directory_symlink("loop", dir.path() / "loop");  // leads to itself
  fs::create_directory_symlink(".", dir.path() / "again");    // the board's own folder
  fs::create_directories(dir.path() / "Tab" / "Deeper");
  testsupport::WriteText(dir.path() / "Tab" / "b.wav", "");
  fs::create_directory_symlink("Tab", dir.path() / "Tab link");   // a second way into "Tab"
  ASSERT_EQ(mkfifo((dir.path() / "pipe.wav").c_str(), 0600), 0);  // opening it would block

  const auto listing = ListBoardFolder(dir.path());
  EXPECT_EQ(TabNames(listing), (std::vector<std::string>{"", "Tab"}));
  EXPECT_EQ(Labels(listing.tabs[0]), std::vector<std::string>{"a"});
  EXPECT_TRUE(Mentions(listing, "loop: cannot be read: Too many levels of symbolic links"));
  EXPECT_TRUE(Mentions(listing, "again: leads to a folder already on the board"));
  EXPECT_TRUE(Mentions(listing, "Tab link: leads to a folder already on the board"));
  EXPECT_TRUE(Mentions(listing, "Tab/Deeper: a folder inside a tab"));
  EXPECT_TRUE(Mentions(listing, "pipe.wav: not a regular file"));
}

// Past 20000 files a board leaves the rest out, and says from which folder and how many.
struct LeftOutCase {
  const char* what;
  int topFiles;
  int tabFiles;
  const char* message;
};
const LeftOutCase kLeftOutCases[] = {
    {"one top-level file too many", 20001, 0,
     "the board's top-level folder: 1 file left out; a board shows at most 20000 files"},
    {"three files of a tab too many", 19998, 5, "Drums: 3 files left out; a board shows at most 20000 files"},
};

TEST(BoardListingTest, FilesBeyondTheCapAreCountedAgainstTheirFolder) {
  for (const auto& c : kLeftOutCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    for (int i = 0; i < c.topFiles; ++i) testsupport::WriteText(dir.path() / (std::to_string(i) + ".wav"), "");
    if (c.tabFiles > 0) fs::create_directory(dir.path() / "Drums");
    for (int i = 0; i < c.tabFiles; ++i)
      testsupport::WriteText(dir.path() / "Drums" / (std::to_string(i) + ".wav"), "");
    const auto listing = ListBoardFolder(dir.path());
    EXPECT_EQ(listing.skipped, std::vector<std::string>{c.message});
  }
}

TEST(BoardListingTest, AFolderThatCannotBeReadIsAnErrorNamingIt) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.path() / "file.wav", "");
  fs::create_directory_symlink("loop", dir.path() / "loop");
  struct Case {
    fs::path folder;
    std::string message;
  };
  const Case cases[] = {
      {dir.path() / "missing", "the folder " + (dir.path() / "missing").string() + " does not exist"},
      {dir.path() / "file.wav", (dir.path() / "file.wav").string() + " is not a folder"},
      {dir.path() / "loop", "cannot be read: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      ListBoardFolder(c.folder);
      // Reached only when the call returns without throwing; this records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << "no error";
    } catch (const BoardFolderError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BoardListingTest, NamesOfAnyBytesGiveValidLabelsAndDistinctKeys) {
  testsupport::TempDir dir;
  const std::vector<std::string> names{"a b.wav",  "\"q\" 'q'.wav", "é.wav",    "-dash.wav",
                                       "\xFF.wav", "a|b.wav",       "a%7Cb.wav"};
  for (const auto& name : names) testsupport::WriteText(dir.path() / name, "");
  const auto listing = ListBoardFolder(dir.path());
  ASSERT_EQ(listing.tabs.size(), 1u);
  std::set<std::string> keys;
  for (const auto& file : listing.tabs[0].files) {
    EXPECT_EQ(board::ValidUtf8(file.label), file.label);
    keys.insert(file.key);
  }
  EXPECT_EQ(keys.size(), names.size());
}

}  // namespace
