// The Base64 and UTF-16 routines under the preference records.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "prefs/Base64.h"
#include "prefs/Utf16.h"

using namespace Vintrel::Stowell;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(Base64Test, EncodesTheStandardVectorsWithPadding) {
  // The test vectors of the Base64 standard, plus bytes that use "+" and "/".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
    const auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, Bytes(plain));
  }
}

TEST(Base64Test, RejectsTextThatIsNotCanonicalBase64) {
  const char* bad[] = {
      "Zg",        // no padding
      "Zg=",       // short padding
      "Zm9v\n",    // a line break
      "Zm 9v",     // a space
      "Z===",      // too much padding
      "Zg==Zm9v",  // padding in the middle
      "Zh==",      // leftover bits set
      "Zm9=",      // leftover bits set
      "AwIB|abc",  // a text record as a whole
      "====",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text));
  }
}

// A record's type byte and its bulk are encoded and decoded as two pieces; every place the cut can
// fall, within a group or on its edge, must give the text and bytes of one piece.
TEST(Base64Test, APieceAtEveryCutIsTheSameAsOneRun) {
  const std::string plain = "\x00\xfb\xff\xbf\x01\x80\x7f\x10";
  for (std::size_t length = 0; length <= plain.size(); ++length) {
    const auto bytes = Bytes(plain.substr(0, length));
    const std::string whole = Base64Encode(bytes);
    for (std::size_t cut = 0; cut <= length; ++cut) {
      SCOPED_TRACE(std::to_string(length) + " bytes cut at " + std::to_string(cut));
      const std::span<const std::uint8_t> all(bytes);
      EXPECT_EQ(Base64Encode(all.first(cut), all.subspan(cut)), whole);
      std::vector<std::uint8_t> decoded(length, 0xEE);
      const std::span<std::uint8_t> out(decoded);
      ASSERT_TRUE(Base64DecodeInto(whole, out.first(cut), out.subspan(cut)));
      EXPECT_EQ(decoded, bytes);
    }
  }
}

TEST(Base64Test, DecodingIntoPiecesRejectsWhatDecodingRejects) {
  // Bad characters in the first group, a middle one and the last, and sizes that do not add up.
  const std::string good = "Zm9vYmFyZm9vYmE=";
  std::vector<std::uint8_t> out(11);
  for (std::size_t at = 0; at < good.size() - 1; ++at) {
    std::string bad = good;
    bad[at] = '*';
    for (std::size_t cut : {0, 1, 2, 3, 4, 11}) {
      SCOPED_TRACE(bad + " cut at " + std::to_string(cut));
      const std::span<std::uint8_t> all(out);
      EXPECT_FALSE(Base64DecodeInto(bad, all.first(cut), all.subspan(cut)));
    }
  }
  const std::span<std::uint8_t> all(out);
  EXPECT_TRUE(Base64DecodeInto(good, all.first(1), all.subspan(1)));
  EXPECT_FALSE(Base64DecodeInto(good, all.first(1), all.subspan(1, 9))) << "one byte short";
  EXPECT_FALSE(Base64DecodeInto("Zm9=", all.first(1), all.subspan(1, 1))) << "leftover bits";
  EXPECT_EQ(Base64DecodedSize("Zm9vYg=="), 4u);
  EXPECT_FALSE(Base64DecodedSize("Zm9vY"));
}

TEST(Utf16Test, CountsAndConvertsNonAsciiAndSurrogatePairs) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";  // a, é, €, 😀
  const std::u16string units = ToUtf16(text);
  EXPECT_EQ(units, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16Length(text), 5u);
  EXPECT_EQ(ToUtf8(units), text);
}

TEST(Utf16Test, MalformedInputBecomesReplacementCharacters) {
  const std::string fffd = "\xef\xbf\xbd";
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D}), fffd) << "a lone high surrogate";
  EXPECT_EQ(ToUtf8(std::u16string{0xDE00, u'x'}), fffd + "x") << "a lone low surrogate";
  EXPECT_EQ(ToUtf16("\xff"), std::u16string{0xFFFD});
  EXPECT_EQ(ToUtf16("\xc0\xafz"), (std::u16string{0xFFFD, u'z'})) << "an overlong sequence";
  EXPECT_EQ(ToUtf16("\xed\xa0\x80"), std::u16string{0xFFFD}) << "an encoded surrogate";
  EXPECT_EQ(ToUtf16("\xf0\x9f\x98z"), (std::u16string{0xFFFD, u'z'})) << "a truncated sequence";
  EXPECT_EQ(Utf16Length("\xf0\x9f\x98"), 1u);
}
