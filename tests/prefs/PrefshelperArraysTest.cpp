// The array records of the preferences helper: the worked records byte for byte on both byte
// orders, the readers' checks and messages, the text lengths in UTF-16 code units, and entries
// that are damaged or not Base64 at all.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PrefsFixture.h"
#include "prefs/Base64.h"
#include "prefs/Prefshelper.h"

using Vintrel::Stowell::Base64Decode;
using Vintrel::Stowell::Base64Encode;
using Vintrel::Stowell::Prefshelper;
using namespace engine;

namespace {

// Pins the stored form of the array preferences and what their readers do with damaged entries.
// The tests write through the Prefshelper setters or put hand-built entries straight into the
// in-memory store, then compare the stored text, the values read back and the logged lines. A
// record starts with a type byte; after it come little-endian numbers, a count with packed bits,
// or one length per text with the texts themselves behind a "|". The host byte order is shared
// state of Prefshelper that outlasts a call, so the tests comparing both orders set it before the
// writes and reads concerned.
class PrefshelperArraysTest : public testsupport::PrefsFixture {
 protected:
  // The entry under `key` as stored, and its Base64 part decoded (the header for a text array).
  std::vector<std::uint8_t> RecordBytes(const std::string& key) {
    const std::string entry = store().GetString(key);
    // Without a "|" find gives npos and substr takes the whole entry, so the same line serves
    // numeric and text records. From "AwIB|abc" just "AwIB" is decoded.
    const auto decoded = Base64Decode(entry.substr(0, entry.find('|')));
    // 0xEE marks a failed decode. None of the expected records begins with it, so an undecodable
    // entry fails the byte comparison and cannot pass for an empty record.
    return decoded ? *decoded : std::vector<std::uint8_t>{0xEE};
  }
};

using Bytes = std::vector<std::uint8_t>;

struct RecordCase {
  const char* what;
  // Called inside the byte-order loop, so the write happens under the order set at that moment. A
  // record built while the table is initialised would miss the order being tested.
  std::function<bool()> write;
  Bytes bytes;  // before Base64 (the header alone for a text array)
  // Checked besides the bytes because it also covers the Base64 padding and, for texts, the
  // characters after the "|", which the bytes leave out.
  std::string stored;
};

// These arrays have static storage, so the captureless lambdas of the table can name them. kInts12
// and kAbC also feed later tests, so a change here alters more than the table.
const std::int32_t kInts12[] = {1, 2};
const float kFloat15[] = {1.5f};
const Vector2 kVec2[] = {{1.5f, -2}};
const std::string kAbC[] = {"ab", "c"};

// Numbers lie lowest byte first: 1.5f is 0x3FC00000 and is stored as 00 00 C0 3F. Booleans are
// packed from the lowest bit, so {true, false, true} gives 1 + 4 = 0x05 after the four-byte count
// 3. An empty boolean array still carries its count, five bytes in all, while the empty int and
// text records are the type byte alone; the text one keeps its "|".
const RecordCase kRecords[] = {
    {"ints {1, 2}",
     [] { return Prefshelper::SetIntArray("k", kInts12); },
     {0x01, 0x01, 0, 0, 0, 0x02, 0, 0, 0},
     "AQEAAAACAAAA"},
    {"bools {true, false, true}",
     [] {
       return Prefshelper::SetBoolArray("k", {true, false, true});
     },
     {0x02, 0x03, 0, 0, 0, 0x05},
     "AgMAAAAF"},
    {"texts ab, c", [] { return Prefshelper::SetStringArray("k", kAbC); }, {0x03, 0x02, 0x01}, "AwIB|abc"},
    {"floats {1.5}", [] { return Prefshelper::SetFloatArray("k", kFloat15); }, {0x00, 0, 0, 0xC0, 0x3F}, "AAAAwD8="},
    {"vector2s {(1.5, -2)}",
     [] { return Prefshelper::SetVector2Array("k", kVec2); },
     {0x04, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0},
     "BAAAwD8AAADA"},
    {"ints {}", [] { return Prefshelper::SetIntArray("k", {}); }, {0x01}, "AQ=="},
    {"bools {}", [] { return Prefshelper::SetBoolArray("k", {}); }, {0x02, 0, 0, 0, 0}, "AgAAAAA="},
    {"texts {}", [] { return Prefshelper::SetStringArray("k", std::vector<std::string>{}); }, {0x03}, "Aw==|"},
};

}  // namespace

TEST_F(PrefshelperArraysTest, WorkedRecordsAreByteExactOnEitherByteOrder) {
  for (const auto order : {std::endian::little, std::endian::big}) {
    Prefshelper::SetHostByteOrder(order);
    for (const auto& c : kRecords) {
      SCOPED_TRACE(std::string(c.what) + (order == std::endian::big ? ", big-endian" : ", little-endian"));
      // Starts from a missing key, so the text compared below can come from this row's write
      // alone.
      store().DeleteKey("k");
      ASSERT_TRUE(c.write());
      EXPECT_EQ(store().GetString("k"), c.stored);
      EXPECT_EQ(RecordBytes("k"), c.bytes);
    }
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefshelperArraysTest, EveryKindRoundTripsOnEitherByteOrder) {
  // The four bytes of 0x12345678 all differ, so a swapped byte shows, and the two limits test the
  // sign bit at both ends of the range.
  const std::vector<std::int32_t> ints{0, -1, INT32_MIN, INT32_MAX, 0x12345678};
  // 1e-38f lies below the smallest normal float, about 1.18e-38, and 3.4e38f close to the largest.
  // Both must come back exactly, without flushing to zero or rounding.
  const std::vector<float> floats{0.0f, -0.0f, 1e-38f, 3.4e38f, -7.25f};
  const std::vector<Vector3> vec3{{1, 2, 3}, {-4, 5.5f, 0}};
  const std::vector<Quaternion> quats{{0, 0, 0, 1}, {0.5f, -0.5f, 0.25f, 2}};
  const std::vector<Color> colors{{1, 0, 0, 1}, {0.1f, 0.2f, 0.3f, 0.4f}};
  // Ten values need two packed bytes: the first eight give 0x8B (bits 0, 1, 3 and 7), the last two
  // give 0x01. This covers the step from one byte to the next.
  const std::vector<bool> bools{true, true, false, true, false, false, false, true, true, false};
  // The header is 3, 0, 3, 4, 1 and the text part "onetw|o|". The empty text leaves no trace
  // there; its length of 0 is what brings it back.
  const std::vector<std::string> texts{"", "one", "tw|o", "|"};
  for (const auto order : {std::endian::little, std::endian::big}) {
    SCOPED_TRACE(order == std::endian::big ? "big-endian" : "little-endian");
    Prefshelper::SetHostByteOrder(order);
    ASSERT_TRUE(Prefshelper::SetIntArray("i", ints));
    ASSERT_TRUE(Prefshelper::SetFloatArray("f", floats));
    ASSERT_TRUE(Prefshelper::SetVector3Array("v3", vec3));
    ASSERT_TRUE(Prefshelper::SetQuaternionArray("q", quats));
    ASSERT_TRUE(Prefshelper::SetColorArray("c", colors));
    ASSERT_TRUE(Prefshelper::SetBoolArray("b", bools));
    ASSERT_TRUE(Prefshelper::SetStringArray("s", texts));
    EXPECT_EQ(Prefshelper::GetIntArray("i"), ints);
    EXPECT_EQ(Prefshelper::GetFloatArray("f"), floats);
    // -0.0f == 0.0f holds, so the comparison above would accept a lost sign. The bit has to be
    // looked at by itself.
    EXPECT_TRUE(std::signbit(Prefshelper::GetFloatArray("f")[1])) << "-0 keeps its sign bit";
    EXPECT_EQ(Prefshelper::GetVector3Array("v3"), vec3);
    EXPECT_EQ(Prefshelper::GetQuaternionArray("q"), quats);
    EXPECT_EQ(Prefshelper::GetColorArray("c"), colors);
    EXPECT_EQ(Prefshelper::GetBoolArray("b"), bools);
    EXPECT_EQ(Prefshelper::GetStringArray("s"), texts) << "only the first \"|\" ends the header";
  }
  EXPECT_TRUE(Errors().empty());
}

// On a little-endian host the numeric records are copied as they lie in memory; the other byte
// order takes the element-by-element path. Both must write the same text for every length (the
// Base64 groups fall differently against the type byte for each) and read each other's records.
template <class T, class Write, class Read>
void ExpectSameRecordsOnEitherPath(engine::PreferenceStore& store, Write write, Read read,
                                   T (*element)(const float* components)) {
  // With four-byte elements a record has 1 + 4n bytes. Lengths 0, 1 and 2 give 1, 5 and 9 bytes,
  // which leave 1, 2 and 0 over after whole groups of three, so each form of Base64 padding
  // occurs. The longest gives 400,013 bytes, where a slip that needs many groups can show.
  for (const std::size_t n : {0, 1, 2, 3, 4, 5, 100'003}) {
    SCOPED_TRACE(n);
    // Components distinct within an element and from other elements'.
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The step of 4.25 is larger than the span of 3 within an element, so no component repeats:
      // element 0 runs from -3 to 0, element 1 from 1.25 to 4.25.
      const float base = static_cast<float>(i) * 4.25f - 3;
      const float components[] = {base, base + 1, base + 2, base + 3};
      values[i] = element(components);
    }
    Prefshelper::SetHostByteOrder(std::endian::big);
    ASSERT_TRUE(write("k", values));
    // Kept before the little-endian write below replaces the entry under the same key. Until then
    // the entry is the one from the big-endian write, so the first read crosses from one path to
    // the other.
    const std::string portable = store.GetString("k");
    Prefshelper::SetHostByteOrder(std::endian::little);
    EXPECT_EQ(read("k"), values);
    ASSERT_TRUE(write("k", values));
    EXPECT_EQ(store.GetString("k"), portable);
    // The entry now comes from the little-endian write, so this read crosses the other way.
    // Big-endian is also the order left in force when the template returns.
    Prefshelper::SetHostByteOrder(std::endian::big);
    EXPECT_EQ(read("k"), values);
  }
}

// A failed ASSERT inside the template returns from the template alone, so the kinds after it still
// run. The braces end each SCOPED_TRACE, which would otherwise label the later kinds too.
TEST_F(PrefshelperArraysTest, NumericRecordsAreTheSameTextOnEitherPath) {
  {
    SCOPED_TRACE("ints");
    // Multiplying by an odd constant modulo 2^32 maps different bit patterns to different results,
    // so the ints stay distinct while filling all four bytes. The getter is wrapped in a lambda
    // because it can also be called with a default and a size, so its bare address would not do
    // for a call with the key alone.
    ExpectSameRecordsOnEitherPath<std::int32_t>(
        store(), &Prefshelper::SetIntArray, [](const std::string& k) { return Prefshelper::GetIntArray(k); },
        [](const float* c) { return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(c[0]) * 2654435761u); });
  }
  {
    SCOPED_TRACE("floats");
    ExpectSameRecordsOnEitherPath<float>(
        store(), &Prefshelper::SetFloatArray, [](const std::string& k) { return Prefshelper::GetFloatArray(k); },
        [](const float* c) { return c[0]; });
  }
  {
    SCOPED_TRACE("vector2s");
    ExpectSameRecordsOnEitherPath<Vector2>(
        store(), &Prefshelper::SetVector2Array, [](const std::string& k) { return Prefshelper::GetVector2Array(k); },
        [](const float* c) {
          return Vector2{c[0], c[1]};
        });
  }
  {
    SCOPED_TRACE("vector3s");
    // Twelve-byte elements leave the record at 1 + 12n bytes, one over a multiple of three, so
    // this kind ends in "==" at each length.
    ExpectSameRecordsOnEitherPath<Vector3>(
        store(), &Prefshelper::SetVector3Array, [](const std::string& k) { return Prefshelper::GetVector3Array(k); },
        [](const float* c) {
          return Vector3{c[0], c[1], c[2]};
        });
  }
  {
    SCOPED_TRACE("quaternions");
    // Sixteen-byte elements give 1, 17 and 33 bytes for the first lengths, so all three paddings
    // return, now with four components per element.
    ExpectSameRecordsOnEitherPath<Quaternion>(
        store(), &Prefshelper::SetQuaternionArray,
        [](const std::string& k) { return Prefshelper::GetQuaternionArray(k); },
        [](const float* c) {
          return Quaternion{c[0], c[1], c[2], c[3]};
        });
  }
  {
    SCOPED_TRACE("colors");
    ExpectSameRecordsOnEitherPath<Color>(
        store(), &Prefshelper::SetColorArray, [](const std::string& k) { return Prefshelper::GetColorArray(k); },
        [](const float* c) {
          return Color{c[0], c[1], c[2], c[3]};
        });
  }
  EXPECT_TRUE(Errors().empty());
}

// Damaged numeric entries read as empty with the same one message on either path.
TEST_F(PrefshelperArraysTest, DamagedNumericEntriesAreRejectedAlikeOnEitherPath) {
  const float f[] = {1, 2, 3, 4, 5};
  Prefshelper::SetFloatArray("k", f);
  const std::string good = store().GetString("k");  // 21 bytes: 28 characters, no padding
  std::string badFirst = good, badMiddle = good, badLast = good;
  // "." is outside the Base64 alphabet. The three places fall in the first, the fourth and the
  // last group of four characters, so a decoder that checks just the ends of the entry is caught.
  badFirst[1] = '.';
  badMiddle[13] = '.';
  badLast[27] = '.';
  const std::string corrupt = "Corrupt preference file for k";
  // The last two rows have 4 and 20 bytes after the type, whole floats both, and so get as far as
  // the type check. "BA" turns the leading byte from 0 into 4 and leaves the payload as it was.
  const std::pair<std::string, std::string> cases[] = {
      {badFirst, corrupt},
      {badMiddle, corrupt},
      {badLast, corrupt},
      {good.substr(0, 24), corrupt},               // 18 bytes: not whole floats
      {good.substr(0, 27), corrupt},               // not a multiple of four characters
      {Base64Encode(Bytes{1, 0, 0, 0}), corrupt},  // 3 bytes after the type
      {"AA==", ""},                                // a float record of no elements
      {Base64Encode(Bytes{4, 0, 0, 0, 0}), "k is not a Float array"},
      {"BA" + good.substr(2), "k is not a Float array"},
  };
  for (const auto& [entry, message] : cases) {
    for (const auto order : {std::endian::little, std::endian::big}) {
      SCOPED_TRACE(entry + (order == std::endian::big ? ", big-endian" : ", little-endian"));
      Prefshelper::SetHostByteOrder(order);
      store().SetString("k", entry);
      // Cleared after the entry is stored, so that Errors holds just what the read logs.
      engine::Log::ClearCaptured();
      EXPECT_TRUE(Prefshelper::GetFloatArray("k").empty());
      // The whole list is compared, so a second message for one entry fails as surely as a wrong
      // one.
      EXPECT_EQ(Errors(), message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
    }
  }
}

TEST_F(PrefshelperArraysTest, MissingKeysReadEmptyOrTheDefaults) {
  EXPECT_TRUE(Prefshelper::GetIntArray("none").empty());
  EXPECT_TRUE(Prefshelper::GetBoolArray("none").empty());
  EXPECT_TRUE(Prefshelper::GetStringArray("none").empty());
  EXPECT_TRUE(Prefshelper::GetColorArray("none").empty());
  // The default is repeated as often as the size says: 7 with size 3 gives {7, 7, 7}.
  EXPECT_EQ(Prefshelper::GetIntArray("none", 7, 3), (std::vector<std::int32_t>{7, 7, 7}));
  EXPECT_EQ(Prefshelper::GetBoolArray("none", true, 2), (std::vector<bool>{true, true}));
  EXPECT_EQ(Prefshelper::GetStringArray("none", "x", 2), (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(Prefshelper::GetVector2Array("none", {1, 2}, 1), (std::vector<Vector2>{{1, 2}}));
  EXPECT_TRUE(Prefshelper::GetFloatArray("none", 1.0f, 0).empty());
  EXPECT_TRUE(Prefshelper::GetFloatArray("none", 1.0f, -3).empty()) << "a negative size counts as 0";
  EXPECT_TRUE(Errors().empty());

  // Empty arrays read back empty, without a message.
  Prefshelper::SetIntArray("e", {});
  // The entry is "AQ==", a type byte with nothing after it. That tells an array saved as empty
  // from one never saved, so the defaults stay out.
  EXPECT_TRUE(Prefshelper::GetIntArray("e", 7, 3).empty()) << "the key exists";
  Prefshelper::SetBoolArray("eb", {});
  EXPECT_TRUE(Prefshelper::GetBoolArray("eb").empty());
  Prefshelper::SetStringArray("es", std::vector<std::string>{});
  EXPECT_TRUE(Prefshelper::GetStringArray("es").empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefshelperArraysTest, ReadersRejectTheWrongTypeOrLength) {
  const float f[] = {1, 2};
  Prefshelper::SetFloatArray("floats", f);
  Prefshelper::SetBoolArray("bools", {true});
  Prefshelper::SetIntArray("ints", kInts12);
  // Type 0 with five bytes behind it: one whole float and one byte over, so the length is wrong
  // although the type is right.
  store().SetString("six", Base64Encode(Bytes{0, 1, 2, 3, 4, 5}));
  store().SetString("empty", "");
  // A boolean record needs at least five bytes, the type and the count. This one breaks off within
  // the count, after four.
  store().SetString("four", Base64Encode(Bytes{2, 1, 0, 0}));
  struct ReadCase {
    std::function<bool()> readsEmpty;
    std::string message;
  };
  // The messages show that length is checked before type. "bools" holds 2, 1, 0, 0, 0, 1: five
  // bytes after the type make no whole 16-byte quaternion, so it is corrupt, whatever its type.
  // The eight bytes of "floats" do make two Int32 values, so there the type decides. Defaults
  // passed in some rows must not appear, because the key exists.
  const ReadCase cases[] = {
      {[] { return Prefshelper::GetIntArray("floats").empty(); }, "floats is not a Int32 array"},
      {[] { return Prefshelper::GetFloatArray("six").empty(); }, "Corrupt preference file for six"},
      {[] { return Prefshelper::GetFloatArray("empty").empty(); }, "Corrupt preference file for empty"},
      {[] { return Prefshelper::GetIntArray("empty", 7, 3).empty(); }, "Corrupt preference file for empty"},
      {[] { return Prefshelper::GetBoolArray("ints").empty(); }, "ints is not a boolean array"},
      {[] { return Prefshelper::GetBoolArray("four").empty(); }, "Corrupt preference file for four"},
      {[] { return Prefshelper::GetStringArray("bools").empty(); }, "Corrupt preference file for bools"},
      {[] { return Prefshelper::GetStringArray("floats", "d", 2).empty(); }, "Corrupt preference file for floats"},
      {[] { return Prefshelper::GetQuaternionArray("bools").empty(); }, "Corrupt preference file for bools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    engine::Log::ClearCaptured();
    EXPECT_TRUE(c.readsEmpty());
    EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(store().GetString("floats"), "AAAAgD8AAABA") << "a rejected entry stays as it was";
}

TEST_F(PrefshelperArraysTest, BoolCountDecidesTheLengthWithinTheCap) {
  struct BoolCase {
    std::int32_t count;
    Bytes packed;
    std::vector<bool> expected;
  };
  // Value k is bit k % 8 of byte k / 8, and a position beyond the stored bytes reads as false.
  // From 0x05 the count 2 takes just the lowest two bits, true and false.
  const BoolCase cases[] = {
      {9, {0x05}, {true, false, true, false, false, false, false, false, false}},  // the ninth past the bytes
      {2, {0x05}, {true, false}},  // stored bits beyond the count are ignored
      {3, {}, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes record{2};
    // Appends the count lowest byte first, as the setter stores it: 9 becomes 9, 0, 0, 0.
    for (int k = 0; k < 4; ++k) record.push_back(static_cast<std::uint8_t>(c.count >> (8 * k)));
    record.insert(record.end(), c.packed.begin(), c.packed.end());
    store().SetString("b", Base64Encode(record));
    EXPECT_EQ(Prefshelper::GetBoolArray("b"), c.expected);
  }
  EXPECT_TRUE(Errors().empty());

  // A count below 0 or above the cap is damage: nothing is allocated for it.
  for (const std::int32_t count : {-1, INT32_MIN, Prefshelper::kMaxBoolCount + 1, INT32_MAX}) {
    // Shifting a negative value right keeps its sign in C++20, so -1 is written as four bytes FF
    // and INT32_MIN as 00 00 00 80. kMaxBoolCount + 1 is the smallest positive count that must be
    // refused.
    SCOPED_TRACE(count);
    engine::Log::ClearCaptured();
    Bytes record{2};
    for (int k = 0; k < 4; ++k) record.push_back(static_cast<std::uint8_t>(count >> (8 * k)));
    store().SetString("b", Base64Encode(record));
    EXPECT_TRUE(Prefshelper::GetBoolArray("b", true, 4).empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Corrupt preference file for b"});
  }
}

TEST_F(PrefshelperArraysTest, TextLimitsAndAbsentEntriesLeaveThePreviousEntry) {
  ASSERT_TRUE(Prefshelper::SetStringArray("s", kAbC));
  const std::string before = store().GetString("s");

  // Each length takes one header byte, so 255 is the largest that can be stored.
  const std::vector<std::string> longest{std::string(255, 'x')};
  EXPECT_TRUE(Prefshelper::SetStringArray("long", longest));
  EXPECT_EQ(Prefshelper::GetStringArray("long"), longest);

  // The text that is too long comes second, after one that fits. The unchanged entry below proves
  // that a refused array is not stored in part.
  const std::vector<std::string> tooLong{"ok", std::string(256, 'x')};
  EXPECT_FALSE(Prefshelper::SetStringArray("s", tooLong));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Strings cannot be longer than 255 characters when setting s"});
  EXPECT_EQ(store().GetString("s"), before);

  engine::Log::ClearCaptured();
  // An absent entry has no form in the record, unlike an empty text, which has length 0. A single
  // one refuses the whole array.
  const std::vector<std::optional<std::string>> withNull{"a", std::nullopt, "b"};
  EXPECT_FALSE(Prefshelper::SetStringArray("s", withNull));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Can't save null entries in the string array when setting s"});
  EXPECT_EQ(store().GetString("s"), before);

  const std::vector<std::optional<std::string>> allThere{"a", "b"};
  EXPECT_TRUE(Prefshelper::SetStringArray("s", allThere));
  EXPECT_EQ(Prefshelper::GetStringArray("s"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PrefshelperArraysTest, TextLengthsCountUtf16CodeUnits) {
  const std::string eAcute = "\xc3\xa9";        // 1 unit, 2 bytes
  const std::string euro = "\xe2\x82\xac";      // 1 unit, 3 bytes
  const std::string grin = "\xf0\x9f\x98\x80";  // 2 units (a surrogate pair), 4 bytes
  // The three texts have 3, 1 and 3 units but 5, 3 and 5 bytes, so a header that counted bytes
  // would differ in each length.
  const std::vector<std::string> texts{eAcute + "t" + eAcute, euro, grin + "!"};
  ASSERT_TRUE(Prefshelper::SetStringArray("u", texts));
  EXPECT_EQ(RecordBytes("u"), (Bytes{3, 3, 1, 3}));
  EXPECT_EQ(Prefshelper::GetStringArray("u"), texts);

  // 255 units of é is 510 bytes and fits; 128 emoji are 256 units and do not.
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += eAcute;
  EXPECT_TRUE(Prefshelper::SetStringArray("u", std::vector<std::string>{e255}));
  std::string grins;
  for (int i = 0; i < 128; ++i) grins += grin;
  EXPECT_FALSE(Prefshelper::SetStringArray("u", std::vector<std::string>{grins}));

  // A header that cuts a surrogate pair: each broken half reads as U+FFFD.
  store().SetString("cut", Base64Encode(Bytes{3, 1, 2}) + "|" + grin + "x");
  // The emoji is the pair D83D DE00. The first text takes one unit, D83D; the second takes two,
  // DE00 and "x". The lengths add up to the three units present, so the entry is not corrupt.
  EXPECT_EQ(Prefshelper::GetStringArray("cut"), (std::vector<std::string>{"\xef\xbf\xbd", "\xef\xbf\xbdx"}));
}

// Texts that are not UTF-8: their bytes are not what the header counts, so the record would read
// back as corrupt or run one text into the next.
struct NotUtf8Case {
  const char* what;
  std::string text;
};
// The first text is written as two literals because a hex escape runs on over hex digits: "\x80b"
// would be read as one escape. The overlong slash is 0x2F spread over two bytes, the surrogate is
// U+D800, and the last row encodes U+110000, one past the end of Unicode.
const NotUtf8Case kNotUtf8Cases[] = {
    {"a lone continuation byte",
     "a\x80"
     "b"},
    {"a Latin-1 byte", "caf\xe9"},
    {"a truncated sequence at the end", "ok\xe2\x82"},
    {"an overlong slash", "\xc0\xaf"},
    {"an encoded surrogate", "\xed\xa0\x80"},
    {"a code point above U+10FFFF", "\xf4\x90\x80\x80"},
};

TEST_F(PrefshelperArraysTest, TextsThatAreNotUtf8AreRefusedAndNothingIsWritten) {
  ASSERT_TRUE(Prefshelper::SetStringArray("s", kAbC));
  const std::string before = store().GetString("s");
  for (const auto& c : kNotUtf8Cases) {
    SCOPED_TRACE(c.what);
    engine::Log::ClearCaptured();
    // The bad text stands between two good ones, so checking just the first or the last would let
    // it through.
    EXPECT_FALSE(Prefshelper::SetStringArray("s", std::vector<std::string>{"first", c.text, "last"}));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Strings must be valid UTF-8 text when setting s"});
    EXPECT_EQ(store().GetString("s"), before);
  }
  // U+FFFD written as such is a text like any other.
  const std::vector<std::string> replacement{"\xef\xbf\xbd"};
  // A check that decoded the text and looked for U+FFFD in the result would wrongly refuse this
  // one. The bytes themselves have to be judged.
  EXPECT_TRUE(Prefshelper::SetStringArray("s", replacement));
  EXPECT_EQ(Prefshelper::GetStringArray("s"), replacement);
}

TEST_F(PrefshelperArraysTest, DamagedTextEntriesAreCorrupt) {
  const std::string corrupt = "Corrupt preference file for t";
  const std::string cases[] = {
      "AwIBabc",           // no "|"
      "|abc",              // "|" at 0
      "AwI|abc",           // "|" at 3
      "AwIB|ab",           // the header promises 3 characters, 2 follow
      "Aw!B|abc",          // the header is not Base64
      "AwIB\xc3\xa9|abc",  // nor is this
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry);
    engine::Log::ClearCaptured();
    store().SetString("t", entry);
    // A damaged entry gives an empty array and not the default "d". A caller that wants a fallback
    // here has to act on the empty result itself.
    EXPECT_TRUE(Prefshelper::GetStringArray("t", "d", 1).empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{corrupt});
  }
  engine::Log::ClearCaptured();
  // "AQEA" decodes to 1, 1, 0: sound Base64 with the type byte of an int array, so the message
  // names the type and does not speak of corruption.
  store().SetString("t", "AQEA|abc");  // a header of another type
  EXPECT_TRUE(Prefshelper::GetStringArray("t").empty());
  EXPECT_EQ(Errors(), std::vector<std::string>{"t is not a string array"});

  // "AwE=" decodes to 3, 1: one text of one character. Too few characters are corruption, but a
  // surplus is not, so "bc" is dropped without a message.
  store().SetString("t", "AwE=|abc");  // anything after the last text is ignored
  EXPECT_EQ(Prefshelper::GetStringArray("t"), std::vector<std::string>{"a"});
}

TEST_F(PrefshelperArraysTest, ShowArrayTypeNamesTheRecordsType) {
  const Color colors[] = {{1, 0, 0, 1}};
  Prefshelper::SetColorArray("colors", colors);
  Prefshelper::ShowArrayType("colors");
  // A type byte without a name is reported by its number and is no error.
  store().SetString("odd", Base64Encode(Bytes{200, 1, 2}));
  Prefshelper::ShowArrayType("odd");
  Prefshelper::SetBoolArray("bools", {true});
  Prefshelper::ShowArrayType("bools");
  Prefshelper::ShowArrayType("missing");  // reads as the empty text: nothing to say
  EXPECT_EQ(Infos(),
            (std::vector<std::string>{"colors is a Color array", "odd is a 200 array", "bools is a Bool array"}));
  EXPECT_TRUE(Errors().empty());

  Prefshelper::SetStringArray("texts", kAbC);
  Prefshelper::ShowArrayType("texts");  // a text record as a whole is not Base64
  EXPECT_EQ(Errors(), std::vector<std::string>{"Corrupt preference file for texts"});
}

TEST_F(PrefshelperArraysTest, RefusedWritesReturnFalseWithoutAMessage) {
  // The returned false is the sole sign of these refusals. A caller that ignores it loses the
  // value unnoticed, as the log stays silent.
  EXPECT_FALSE(Prefshelper::SetIntArray("", kInts12));
  EXPECT_FALSE(Prefshelper::SetBoolArray("", {true}));
  EXPECT_FALSE(Prefshelper::SetStringArray("", kAbC));
  EXPECT_FALSE(Prefshelper::SetVector2("", {1, 2}));
  EXPECT_TRUE(Errors().empty());
}
