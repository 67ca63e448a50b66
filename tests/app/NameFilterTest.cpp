// The name filter's text rules: what typing adds, what Backspace takes, and matching that folds
// case and compatibility forms beyond ASCII.
#include <gtest/gtest.h>

#include "app/NameFilter.h"

namespace {

struct MatchCase {
  const char* label;
  const char* filter;
  bool matches;
};
const MatchCase kMatchCases[] = {
    {"Air horn", "", true},         {"Air horn", "HORN", true},
    {"Air horn", "hron", false},    {"Straße", "STRASSE", true},     // ß folds to ss
    {"CAFÉ", "caf\u00e9", true},                                     // precomposed é
    {"Café", "cafe\u0301", true},                                    // e + combining acute, as some keyboards send it
    {"Café", "cafe", false},                                         // an accent is not dropped
    {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", true},                                  // final sigma folds like any sigma
    {"Ｓｉｒｅｎ", "siren", true},                                   // full-width letters
    {"Привет", "ПРИВ", true},       {"bad \xFF byte", "bad", true},  // a malformed label still matches around it
};

TEST(NameFilterTest, MatchesFoldedSubstrings) {
  for (const auto& c : kMatchCases) {
    SCOPED_TRACE(std::string(c.label) + " / " + c.filter);
    EXPECT_EQ(LabelMatchesFilter(c.label, c.filter), c.matches);
  }
}

struct TypedCase {
  const char* typed;
  bool open;  // the filter holds text already
  const char* kept;
};
const TypedCase kTypedCases[] = {
    {"boing", false, "boing"},
    {"1 2a1 b", false, "a1 b"},  // a closed box opens with the first non-digit, non-space; all after it goes in
    {"air h", false, "air h"},
    {"\u3000\t9", false, ""},        // nothing here opens it
    {" 19", true, " 19"},            // an open box takes spaces and digits
    {"-_.!?()", true, "-_.!?()"},    // and punctuation
    {"x\u3000y", true, "x\u3000y"},  // an ideographic space too
    {"a\tb\n\x7f", true, "ab"},      // control characters never
    {"\u00e9\u00df\u4e2d", false, "\u00e9\u00df\u4e2d"},
    {"x\xFF\xC3y", true, "xy"},  // malformed bytes type nothing
    {"", true, ""},
};

TEST(NameFilterTest, ClosedBoxOpensOnTextOpenBoxTakesEveryPrintableCharacter) {
  for (const auto& c : kTypedCases) {
    SCOPED_TRACE(std::string(c.typed) + (c.open ? " (open)" : " (closed)"));
    EXPECT_EQ(FilterTextOf(c.typed, c.open), c.kept);
  }
  EXPECT_EQ(AppendToFilter("", "7"), "") << "a digit on a closed box taps, it does not open the box";
  EXPECT_EQ(AppendToFilter("sound", " 19"), "sound 19");
}

struct BackspaceCase {
  const char* before;
  const char* after;
};
const BackspaceCase kBackspaceCases[] = {
    {"abc", "ab"},
    {"a", ""},
    {"", ""},
    {"ca\u00e9", "ca"},   // two bytes, one character
    {"cae\u0301", "ca"},  // e + accent go together
    {"\u4e2d\u6587", "\u4e2d"},
    {"x\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"},  // one family emoji of five code points
};

TEST(NameFilterTest, BackspaceTakesOneWholeCharacter) {
  for (const auto& c : kBackspaceCases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(WithoutLastCharacter(c.before), c.after);
  }
}

TEST(NameFilterTest, FilterStopsGrowingAtItsLimitOnWholeCharacters) {
  EXPECT_EQ(AppendToFilter("ab", "1c d"), "ab1c d");
  EXPECT_EQ(AppendToFilter("", std::string(kMaxFilterBytes + 40, 'a')).size(), kMaxFilterBytes);
  const std::string almostFull(kMaxFilterBytes - 1, 'a');
  EXPECT_EQ(AppendToFilter(almostFull, "\u00e9"), almostFull) << "a two-byte character is not cut in half";
  EXPECT_EQ(AppendToFilter(almostFull, "\u00e9b"), almostFull) << "nor skipped for a later one";
}

TEST(NameFilterTest, LongFilterShowsItsEndAfterAnEllipsis) {
  EXPECT_EQ(FilterTail("boing", 5), "boing");
  EXPECT_EQ(FilterTail("airhorn", 4), "\u2026horn");
  EXPECT_EQ(FilterTail("cafe\u0301s", 2), "\u2026e\u0301s") << "an accent stays with its letter";
  EXPECT_EQ(FilterTail("", 3), "");
}

}  // namespace
