// The manager's three volumes: each pair reads and writes its own exposed mixer parameter, in
// decibels, unchanged; parameters the mixer does not expose read as 0 and ignore writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SoundTestSupport.h"

namespace sound_test {
namespace {

// Checks that each volume accessor reaches the right mixer parameter and passes the number through
// unchanged. A table ties a parameter name to the static setter and getter and to the instance
// methods, so one loop can write by one route and read back by the others. The static calls and
// the fixture's manager must therefore act on the same mixer. Later tests swap that mixer for one
// lacking two parameters, then for none at all.
struct VolumePair {
  const char* parameter;
  std::function<void(float)> set;
  std::function<float()> get;
  std::function<void(Tonwick&, float)> setOwn;
  std::function<float(const Tonwick&)> getOwn;
};

const std::vector<VolumePair> kPairs = {
    {"MasterVol", Tonwick::SetMasterVol, Tonwick::GetMasterVol, [](Tonwick& t, float v) { t._SetMasterVol(v); },
     [](const Tonwick& t) { return t._GetMasterVol(); }},
    {"SFXVol", Tonwick::SetSFXVol, Tonwick::GetSFXVol, [](Tonwick& t, float v) { t._SetSFXVol(v); },
     [](const Tonwick& t) { return t._GetSFXVol(); }},
    {"MusicVol", Tonwick::SetMusicVol, Tonwick::GetMusicVol, [](Tonwick& t, float v) { t._SetMusicVol(v); },
     [](const Tonwick& t) { return t._GetMusicVol(); }},
};

float MixerValue(const engine::AudioMixer& mixer, const char* parameter) {
  // The start value is a level no test expects, so a failed lookup cannot pass for a real reading.
  // The check is non-fatal and the caller goes on with -1000.
  float v = -1000;
  EXPECT_TRUE(mixer.GetFloat(parameter, v)) << parameter;
  return v;
}

TEST_F(TonwickFixture, EachPairReadsAndWritesOnlyItsOwnParameter) {
  for (std::size_t i = 0; i < kPairs.size(); ++i) {
    const auto& pair = kPairs[i];
    SCOPED_TRACE(pair.parameter);
    std::vector<float> others;
    // The other two levels are sampled before the writes and again after them, so a setter wired
    // to the wrong parameter shows up as a difference.
    for (std::size_t j = 0; j < kPairs.size(); ++j)
      if (j != i) others.push_back(MixerValue(*mixer, kPairs[j].parameter));

    pair.set(-20);
    EXPECT_EQ(pair.get(), -20);
    EXPECT_EQ(pair.getOwn(*manager), -20);
    EXPECT_EQ(MixerValue(*mixer, pair.parameter), -20);
    // The opposite route: written through the instance, read through the static getter. -12.5 is
    // exact in binary, so plain equality holds.
    pair.setOwn(*manager, -12.5f);
    EXPECT_EQ(pair.get(), -12.5f);

    std::vector<float> after;
    for (std::size_t j = 0; j < kPairs.size(); ++j)
      if (j != i) after.push_back(MixerValue(*mixer, kPairs[j].parameter));
    EXPECT_EQ(after, others);
  }
}

TEST_F(TonwickFixture, APositiveMasterLevelIsNotLimited) {
  Tonwick::SetMasterVol(10);
  EXPECT_EQ(Tonwick::GetMasterVol(), 10);
  Tonwick::SetMasterVol(0);
  EXPECT_EQ(Tonwick::GetMasterVol(), 0);
}

TEST_F(TonwickFixture, TheVolumesStartAtTheMixerAssetsValues) {
  // Three different levels, so a getter wired to another's parameter fails here.
  EXPECT_EQ(Tonwick::GetMasterVol(), -3);
  EXPECT_EQ(Tonwick::GetSFXVol(), -6);
  EXPECT_EQ(Tonwick::GetMusicVol(), -9);
}

TEST_F(TonwickFixture, AParameterThatIsNotExposedReadsZeroAndIgnoresWrites) {
  // This mixer exposes MasterVol alone; the other two names are missing.
  manager->audioMixer = engine::AudioMixer::Parse(
      R"({ "groups": [ { "name": "Master", "children": [ { "name": "SFX" } ] } ],
           "exposed": [ { "name": "MasterVol", "group": "Master", "value": -4 } ] })",
      "partial mixer");
  EXPECT_EQ(Tonwick::GetSFXVol(), 0);
  EXPECT_EQ(Tonwick::GetMusicVol(), 0);
  EXPECT_NO_THROW(Tonwick::SetSFXVol(-30));
  EXPECT_NO_THROW(Tonwick::SetMusicVol(-30));
  // Still 0 after writing -30, so the ignored write is not remembered anywhere the getter looks.
  EXPECT_EQ(Tonwick::GetSFXVol(), 0);
  EXPECT_EQ(Tonwick::GetMasterVol(), -4);

  // Without a mixer even MasterVol behaves like an unexposed parameter.
  manager->audioMixer = nullptr;
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(pair.parameter);
    EXPECT_NO_THROW(pair.set(-5));
    EXPECT_EQ(pair.get(), 0);
  }
}

}  // namespace
}  // namespace sound_test
