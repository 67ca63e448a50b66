// The single typed values of the preferences helper: booleans and 64-bit integers as plain
// integers, vectors, quaternions and colours as Float records, each with its fallbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PrefsFixture.h"
#include "prefs/Prefshelper.h"

using Vintrel::Stowell::Prefshelper;
using namespace engine;

namespace {

// Checks how single values are laid over the store's integers and strings, either by writing with
// Prefshelper and looking at the raw entry or by planting a raw entry and reading it. A 64-bit
// integer takes two integer keys, while vectors, quaternions and colours go through the float
// array record and share its checks and messages. Two substitute results are kept apart: the
// caller's default answers for a missing key, a fixed fallback for an entry that cannot be used.
class PrefshelperTest : public testsupport::PrefsFixture {};

}  // namespace

// Reading compares with 1 instead of testing for non-zero, so 2 and -1 are false. A default counts
// only for a missing key, so a stored 0 beats a default of true.
TEST_F(PrefshelperTest, BoolIsTrueOnlyForAStoredOne) {
  EXPECT_TRUE(Prefshelper::SetBool("on", true));
  EXPECT_EQ(store().GetInt("on"), 1);
  EXPECT_TRUE(Prefshelper::GetBool("on"));
  EXPECT_TRUE(Prefshelper::SetBool("on", false));
  EXPECT_EQ(store().GetInt("on"), 0);
  EXPECT_FALSE(Prefshelper::GetBool("on", true));

  for (int stored : {2, -1}) {
    store().SetInt("odd", stored);
    EXPECT_FALSE(Prefshelper::GetBool("odd")) << stored;
  }
  EXPECT_FALSE(Prefshelper::GetBool("missing"));
  EXPECT_TRUE(Prefshelper::GetBool("missing", true));
  EXPECT_FALSE(Prefshelper::GetBool("missing", false));
}

TEST_F(PrefshelperTest, SetBoolReportsARefusedWriteAsFalse) {
  EXPECT_FALSE(Prefshelper::SetBool("", true)) << "the store refuses an empty key";
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefshelperTest, LongSplitsIntoLowAndHighHalves) {
  struct LongCase {
    std::int64_t value;
    std::int32_t low, high;
  };
  // -4294967297 is -2 * 2^32 + 4294967295, so the high half is -2 and the low half has all bits
  // set, which is -1 as an int32. Were the low half widened with its sign, 4294967295 would come
  // back as -1.
  const LongCase cases[] = {
      {-1, -1, -1},
      {4294967296LL, 0, 1},
      {4294967295LL, -1, 0},  // the low half is not sign-extended on the way back
      {INT64_MIN, 0, INT32_MIN},
      {INT64_MAX, -1, INT32_MAX},
      {-4294967297LL, -1, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Prefshelper::SetLong("n", c.value);
    EXPECT_EQ(store().GetInt("n_lowBits"), c.low);
    EXPECT_EQ(store().GetInt("n_highBits"), c.high);
    EXPECT_EQ(Prefshelper::GetLong("n"), c.value);
  }
}

TEST_F(PrefshelperTest, LongDefaultFillsEachMissingHalf) {
  EXPECT_EQ(Prefshelper::GetLong("missing"), 0);
  EXPECT_EQ(Prefshelper::GetLong("missing", -5), -5);
  store().SetInt("half_highBits", 2);
  // The halves have separate keys and fall back separately: the stored high half 2 and the low
  // half of the default 7 give 8589934599.
  EXPECT_EQ(Prefshelper::GetLong("half", 7), (std::int64_t{2} << 32) | 7);
  EXPECT_EQ(Prefshelper::GetLong("half"), std::int64_t{2} << 32);
}

TEST_F(PrefshelperTest, SetLongPassesAStoreErrorOn) {
  // The key alone is kMaxKeyBytes long, so the suffix for a half takes it past that length; the
  // exception reaches the caller.
  EXPECT_THROW(Prefshelper::SetLong(std::string(PreferenceStore::kMaxKeyBytes, 'k'), 1), PreferenceStoreError);
}

TEST_F(PrefshelperTest, VectorsAreFloatRecordsUnderTheKey) {
  EXPECT_TRUE(Prefshelper::SetVector2("v2", {1.5f, -2}));
  // Type byte 00 for Float, then 00 00 C0 3F and 00 00 00 C0. A Vector2 array with the same value
  // has type 04 in front.
  EXPECT_EQ(store().GetString("v2"), "AAAAwD8AAADA");
  EXPECT_EQ(Prefshelper::GetVector2("v2", {9, 9}), (Vector2{1.5f, -2}));
  EXPECT_EQ(Prefshelper::GetFloatArray("v2"), (std::vector<float>{1.5f, -2}));

  EXPECT_TRUE(Prefshelper::SetVector3("v3", {1, 2, 3}));
  EXPECT_EQ(Prefshelper::GetVector3("v3"), (Vector3{1, 2, 3}));
  EXPECT_TRUE(Prefshelper::SetQuaternion("q", {0.5f, 0.25f, 0, -1}));
  EXPECT_EQ(Prefshelper::GetQuaternion("q"), (Quaternion{0.5f, 0.25f, 0, -1}));
  EXPECT_TRUE(Prefshelper::SetColor("c", {0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(Prefshelper::GetColor("c"), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(Prefshelper::GetFloatArray("c"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_TRUE(Errors().empty());

  // A single vector is a Float record, which the Vector2 array reader rejects.
  EXPECT_TRUE(Prefshelper::GetVector2Array("v2").empty());
  // The eight bytes after the type would fit one Vector2, so the length passes and the type byte
  // causes the refusal.
  EXPECT_EQ(Errors(), std::vector<std::string>{"v2 is not a Vector2 array"});
}

TEST_F(PrefshelperTest, ReadersFallBackWhenTooFewFloatsOrNoKey) {
  Prefshelper::SetVector2("v2", {1.5f, -2});
  // Floats that are present are not used in part: {1.5, -2} does not become (1.5, -2, 0).
  EXPECT_EQ(Prefshelper::GetVector3("v2"), (Vector3{0, 0, 0}));
  EXPECT_EQ(Prefshelper::GetVector3("v2", {7, 7, 7}), (Vector3{0, 0, 0})) << "the key exists";
  // The quaternion fallback is the identity rotation, not all zeros.
  EXPECT_EQ(Prefshelper::GetQuaternion("v2"), (Quaternion{0, 0, 0, 1}));
  EXPECT_EQ(Prefshelper::GetColor("v2"), (Color{0, 0, 0, 0}));
  EXPECT_TRUE(Errors().empty()) << "a two-element Float record is valid";

  EXPECT_EQ(Prefshelper::GetQuaternion("missing"), (Quaternion{0, 0, 0, 1}));
  EXPECT_EQ(Prefshelper::GetColor("missing"), (Color{0, 0, 0, 0}));
  EXPECT_EQ(Prefshelper::GetColor("missing", {1, 0, 0, 1}), (Color{1, 0, 0, 1}));
  EXPECT_EQ(Prefshelper::GetVector2("missing", {3, 4}), (Vector2{3, 4}));
  EXPECT_EQ(Prefshelper::GetQuaternion("missing", {1, 2, 3, 4}), (Quaternion{1, 2, 3, 4}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefshelperTest, UnreadableEntryGivesTheFallbackNotTheDefault) {
  const std::int32_t ints[] = {1, 2};
  Prefshelper::SetIntArray("ints", ints);
  // The entry is read as a Float array, which is why the message names Float, and the empty result
  // then counts as too few floats.
  EXPECT_EQ(Prefshelper::GetVector2("ints", {5, 5}), (Vector2{0, 0}));
  EXPECT_EQ(Errors(), std::vector<std::string>{"ints is not a Float array"});

  engine::Log::ClearCaptured();
  store().SetString("bad", "AAAAAAAA");  // 6 bytes: a type byte, one float and a stray byte
  EXPECT_EQ(Prefshelper::GetColor("bad", {1, 1, 1, 1}), (Color{0, 0, 0, 0}));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Corrupt preference file for bad"});
}
