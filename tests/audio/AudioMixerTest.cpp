// Tests of AudioMixer: the mixer file (tree, paths, exposed parameters, errors), path matching,
// and the dB parameters with their linear group gains.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>

#include "engine/audio/AudioMixer.h"
#include "tests/audio/AudioTestSupport.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Checks AudioMixer by writing mixer files to a temporary folder, loading them, and reading back
// groups, gains and parameter values. The fixture tests share this tree: SetUp writes and loads it
// anew before each of them, so a level set in one test does not reach the next. Tests that need
// other content load their own file without the fixture, and the table of bad files runs one
// parameterised test per row, each expecting Load to throw. The paths, names and gains expected by
// the fixture tests follow the order and values of this JSON, so they change together.
constexpr const char* kTreeJson = R"({
  "name": "Test",
  "groups": [
    { "name": "Master", "children": [
        { "name": "SFX", "children": [ { "name": "UI" }, { "name": "Steps" } ] },
        { "name": "Music" } ] }
  ],
  "exposed": [
    { "name": "MasterVol", "group": "Master", "value": 0 },
    { "name": "SFXVol", "group": "SFX", "value": -6 },
    { "name": "MusicVol", "group": "Master/Music", "value": 3 }
  ]
})";

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("Test.mixer.json");
    test::WriteText(path_, kTreeJson);
    // If Load throws here, GoogleTest reports the failure and skips the test body, so the tests
    // can use mixer_ unchecked.
    mixer_ = AudioMixer::Load(path_);
  }

  // Compares full paths, not names. ADD_FAILURE records the failure without ending the test, so a
  // path that may be absent needs an ASSERT_NE before the result is dereferenced.
  const AudioMixerGroup* Group(const std::string& path) const {
    for (const AudioMixerGroup* g : mixer_->groups())
      if (g->path() == path) return g;
    ADD_FAILURE() << "no group " << path;
    return nullptr;
  }

  std::vector<std::string> Paths(const std::vector<const AudioMixerGroup*>& groups) const {
    std::vector<std::string> paths;
    for (const AudioMixerGroup* g : groups) paths.push_back(g->path());
    return paths;
  }

  // Linear gains in the order of groups(), so that two snapshots can be compared as whole vectors.
  std::vector<float> Gains() const {
    std::vector<float> gains;
    for (const AudioMixerGroup* g : mixer_->groups()) gains.push_back(g->gain());
    return gains;
  }

  test::TempDir dir_;
  std::string path_;
  std::shared_ptr<AudioMixer> mixer_;
};

TEST_F(AudioMixerTest, LoadsTheTreeInTreeOrderWithPathsAndParents) {
  EXPECT_EQ(mixer_->name(), "Test");
  EXPECT_THAT(Paths(mixer_->groups()),
              ElementsAre("Master", "Master/SFX", "Master/SFX/UI", "Master/SFX/Steps", "Master/Music"));
  const AudioMixerGroup* ui = Group("Master/SFX/UI");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->name(), "UI");
  // Compares pointers: the parent has to be the very object that groups() lists, not an equal
  // copy.
  EXPECT_EQ(ui->parent(), Group("Master/SFX"));
  EXPECT_EQ(Group("Master/SFX")->parent(), Group("Master"));
  EXPECT_EQ(Group("Master")->parent(), nullptr);
  EXPECT_THAT(Group("Master")->children(), ElementsAre(Group("Master/SFX"), Group("Master/Music")));
  EXPECT_THAT(mixer_->ExposedNames(), ElementsAre("MasterVol", "SFXVol", "MusicVol"));
}

TEST_F(AudioMixerTest, InitialValuesSetTheGroupGains) {
  EXPECT_FLOAT_EQ(Group("Master")->gain(), 1.0f);
  // The file's -6 dB as a linear factor: 10^(-6/20) = 0.501187. Music's +3 dB gives 10^(3/20) =
  // 1.412538 in the same way.
  EXPECT_NEAR(Group("Master/SFX")->gain(), 0.501187f, 1e-5);
  EXPECT_NEAR(Group("Master/Music")->gain(), 1.412538f, 1e-5);
  EXPECT_FLOAT_EQ(Group("Master/SFX/UI")->gain(), 1.0f);  // not exposed: stays at 1
  float value = 0;
  ASSERT_TRUE(mixer_->GetFloat("SFXVol", value));
  EXPECT_FLOAT_EQ(value, -6.0f);
}

TEST_F(AudioMixerTest, EffectiveGainMultipliesEveryAncestor) {
  ASSERT_TRUE(mixer_->SetFloat("MasterVol", -20.0f));  // 0.1
  // Master 0.1 times SFX 0.501187 times UI's own 1 gives 0.0501187. Master has no parent, so its
  // effective gain is its own 0.1.
  EXPECT_NEAR(Group("Master/SFX/UI")->EffectiveGain(), 0.1f * 0.501187f, 1e-6);
  EXPECT_NEAR(Group("Master")->EffectiveGain(), 0.1f, 1e-6);
}

struct MatchCase {
  const char* subPath;
  std::vector<std::string> expected;
};

// A group matches when the sub-path's components appear side by side anywhere in its path.
// Descendants match too, because their paths contain the same run: "SFX" finds Master/SFX/UI,
// while "SFX/UI" leaves out Master/SFX/Steps. The empty sub-path matches every group.
TEST_F(AudioMixerTest, FindMatchingGroupsMatchesWholeComponentRunsInTreeOrder) {
  const MatchCase cases[] = {
      {"SFX", {"Master/SFX", "Master/SFX/UI", "Master/SFX/Steps"}},
      {"Master", {"Master", "Master/SFX", "Master/SFX/UI", "Master/SFX/Steps", "Master/Music"}},
      {"Master/SFX", {"Master/SFX", "Master/SFX/UI", "Master/SFX/Steps"}},
      {"SFX/UI", {"Master/SFX/UI"}},
      {"Music", {"Master/Music"}},
      {"/Music/", {"Master/Music"}},
      {"FX", {}},  // part of a name is not a component
      {"Mast", {}},
      {"SFX/Master", {}},  // components in the wrong order
      {"Master/UI", {}},   // not adjacent
      {"music", {}},       // names are case-sensitive
      {"", {"Master", "Master/SFX", "Master/SFX/UI", "Master/SFX/Steps", "Master/Music"}},
  };
  for (const MatchCase& c : cases)
    EXPECT_THAT(Paths(mixer_->FindMatchingGroups(c.subPath)), ElementsAreArray(c.expected))
        << "sub-path '" << c.subPath << "'";
}

// One SetFloat call: the decibels passed in, the decibels GetFloat returns afterwards, and the
// group's gain, 10^(stored / 20). For example 45 is stored as 20, which gives a gain of 10.
struct DecibelCase {
  float set;
  float stored;
  float gain;
};

TEST_F(AudioMixerTest, SetFloatStoresDecibelsAndSetsTheLinearGain) {
  const DecibelCase cases[] = {
      {0.0f, 0.0f, 1.0f},       {-6.0f, -6.0f, 0.501187f},
      {-20.0f, -20.0f, 0.1f},   {10.0f, 10.0f, 3.162278f},  // positive values amplify
      {45.0f, 20.0f, 10.0f},                                // kept within the range
      {-200.0f, -80.0f, 1e-4f}, {-INFINITY, -80.0f, 1e-4f},
  };
  for (const DecibelCase& c : cases) {
    ASSERT_TRUE(mixer_->SetFloat("MusicVol", c.set)) << c.set;
    // A start value outside the -80 to 20 range, so a GetFloat that answers true without writing
    // is caught.
    float value = 1234;
    ASSERT_TRUE(mixer_->GetFloat("MusicVol", value));
    EXPECT_FLOAT_EQ(value, c.stored) << c.set;
    // The tolerance scales with the gain. At 1e-4 it is 1e-9, where a fixed 1e-5 would let an
    // error of ten percent pass.
    EXPECT_NEAR(Group("Master/Music")->gain(), c.gain, c.gain * 1e-5) << c.set;
  }
}

TEST_F(AudioMixerTest, NamesThatAreNotExposedAnswerFalseAndChangeNothing) {
  const std::vector<float> before = Gains();
  // In turn an unknown name, an exposed name in the wrong case, a group's name that is not a
  // parameter, and the empty name.
  for (const char* name : {"Nope", "musicvol", "Master", ""}) {
    EXPECT_FALSE(mixer_->SetFloat(name, -30.0f)) << name;
    float out = 42.0f;
    EXPECT_FALSE(mixer_->GetFloat(name, out)) << name;
    EXPECT_EQ(out, 42.0f) << name;
  }
  // The name is exposed here, so it is the value that is refused. NaN is rejected, unlike minus
  // infinity, which is clamped to -80.
  EXPECT_FALSE(mixer_->SetFloat("SFXVol", NAN));
  EXPECT_EQ(Gains(), before);
  float value = 0;
  // Gains covers only the linear side; this checks that the stored decibels also kept the file's
  // value.
  ASSERT_TRUE(mixer_->GetFloat("SFXVol", value));
  EXPECT_FLOAT_EQ(value, -6.0f);
}

TEST(AudioMixerFileTest, NameDefaultsToTheFileStem) {
  test::TempDir dir;
  const std::string path = dir.File("Effects.mixer.json");
  test::WriteText(path, R"({"groups": [{"name": "Master"}]})");
  const auto mixer = AudioMixer::Load(path);
  // Both extensions go, whereas std::filesystem's stem() alone would leave "Effects.mixer".
  EXPECT_EQ(mixer->name(), "Effects");
  EXPECT_TRUE(mixer->ExposedNames().empty());
}

TEST(AudioMixerFileTest, TheAppMixerHasTheThreeVolumes) {
  // The app's mixer file lives in resources/mixers once installed there.
  std::string path = SOUNDBOARD_RESOURCE_DIR "/mixers/Main.mixer.json";
  if (!std::filesystem::exists(path)) path = SOUNDBOARD_TEST_SOURCE_DIR "/../../engine/audio/Main.mixer.json";
  const auto mixer = AudioMixer::Load(path);
  EXPECT_EQ(mixer->name(), "Main");
  EXPECT_THAT(mixer->ExposedNames(), ElementsAre("MasterVol", "SFXVol", "MusicVol"));
  // A size of one makes index 0 below valid. It also shows that SFX has no children, since they
  // would match as well.
  ASSERT_EQ(mixer->FindMatchingGroups("SFX").size(), 1u);
  ASSERT_EQ(mixer->FindMatchingGroups("Music").size(), 1u);
  // "Master" matches its descendants too; tree order puts the group itself first.
  EXPECT_EQ(mixer->FindMatchingGroups("SFX")[0]->parent(), mixer->FindMatchingGroups("Master")[0]);
  for (const char* name : {"MasterVol", "SFXVol", "MusicVol"}) {
    // Starts away from the expected 0, so the value must really have been written.
    float value = 1;
    EXPECT_TRUE(mixer->GetFloat(name, value));
    EXPECT_EQ(value, 0.0f) << name;
  }
}

struct BadMixerCase {
  const char* label;
  const char* json;  // null: no file at all
  const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadMixerCase.
void PrintTo(const BadMixerCase& c, std::ostream* os) { *os << c.label; }

class AudioMixerBadFileTest : public ::testing::TestWithParam<BadMixerCase> {};

TEST_P(AudioMixerBadFileTest, ThrowsAnErrorNamingTheFileAndTheProblem) {
  const BadMixerCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("Bad.mixer.json");
  if (c.json) test::WriteText(path, c.json);
  try {
    AudioMixer::Load(path);
    // Reached only if Load returns. An exception of another type passes the catch below and
    // GoogleTest reports it as a failure.
    FAIL() << "expected AudioMixerError for " << c.label;
  } catch (const AudioMixerError& e) {
    EXPECT_THAT(e.what(), HasSubstr(path));
    EXPECT_THAT(e.what(), HasSubstr(c.problem));
  }
}

// Each row is meant to break one rule, and its last string must occur in the message, including
// the JSON position where one is given, such as groups[0].name.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioMixerBadFileTest,
    ::testing::Values(
        BadMixerCase{"missing file", nullptr, "cannot be opened"},
        BadMixerCase{"not JSON", "{ groups: [", "not valid JSON"},
        BadMixerCase{"a number no double holds", R"({"groups": [{"name": "M"}], "x": 1e999})", "not valid JSON"},
        BadMixerCase{"top level is an array", "[]", "JSON object"},
        BadMixerCase{"no groups", R"({"name": "X"})", "groups: missing"},
        BadMixerCase{"groups is not an array", R"({"groups": {"name": "Master"}})", "expected an array of groups"},
        BadMixerCase{"empty groups", R"({"groups": []})", "at least one group"},
        BadMixerCase{"group without a name", R"({"groups": [{"children": []}]})", "groups[0].name"},
        BadMixerCase{"name with a slash", R"({"groups": [{"name": "A/B"}]})", "'A/B'"},
        BadMixerCase{"duplicate siblings", R"({"groups": [{"name": "M", "children": [{"name": "S"}, {"name": "S"}]}]})",
                     "duplicate group 'M/S'"},
        BadMixerCase{"children not an array", R"({"groups": [{"name": "M", "children": {"name": "S"}}]})",
                     "groups[0].children"},
        BadMixerCase{"misspelt key", R"({"groups": [{"name": "M", "childs": []}]})", "groups[0].childs: unknown key"},
        BadMixerCase{"exposed to an unknown group",
                     R"({"groups": [{"name": "M"}], "exposed": [{"name": "V", "group": "SFX"}]})", "no group 'SFX'"},
        BadMixerCase{"ambiguous group reference",
                     R"({"groups": [{"name": "M", "children": [
                          {"name": "A", "children": [{"name": "X"}]},
                          {"name": "B", "children": [{"name": "X"}]}]}],
                        "exposed": [{"name": "V", "group": "X"}]})",
                     "ambiguous"},
        BadMixerCase{"duplicate parameter",
                     R"({"groups": [{"name": "M", "children": [{"name": "S"}]}],
                        "exposed": [{"name": "V", "group": "M"}, {"name": "V", "group": "S"}]})",
                     "duplicate parameter 'V'"},
        BadMixerCase{"two parameters on one group",
                     R"({"groups": [{"name": "M"}],
                        "exposed": [{"name": "A", "group": "M"}, {"name": "B", "group": "M"}]})",
                     "already bound to 'A'"},
        BadMixerCase{"value is a string",
                     R"({"groups": [{"name": "M"}],
                        "exposed": [{"name": "V", "group": "M", "value": "-6"}]})",
                     "exposed[0].value: expected a number"},
        BadMixerCase{"value out of range",
                     R"({"groups": [{"name": "M"}],
                        "exposed": [{"name": "V", "group": "M", "value": 60}]})",
                     "outside"}),
    [](const auto& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "not JSON" becomes
      // "not_JSON". They must also be unique: two labels that differ only in punctuation would
      // clash. The cast is needed because isalnum is undefined for negative char values.
      for (const char* p = info.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
}  // namespace engine
