// The manager in the type registry and in scene files: its fields and actions by name, and the
// clip libraries written as their saved arrays of keys and clip resource paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "sound/SoundTypes.h"

namespace sound_test {
namespace {

// Registers first, so a test can call this without any setup of its own. The returned reference
// points into the global registry, which lets callers compare two lookups by address.
const engine::TypeInfo& TonwickType() {
  RegisterSoundTypes();
  const auto* info = engine::TypeRegistry::Global().Find("Tonwick");
  EXPECT_NE(info, nullptr);
  return *info;
}

TEST(SoundTypes, TonwickIsRegisteredWithItsFieldsInOrderAndItsActions) {
  RegisterSoundTypes();
  const auto& info = TonwickType();  // a second registration changes nothing
  // The lookup by C++ type and the lookup by name must reach the same TypeInfo object, so the
  // addresses are compared, not the contents.
  EXPECT_EQ(engine::TypeRegistry::Global().Find(typeid(Tonwick)), &info);
  std::vector<std::string> fields;
  for (const auto& f : info.fields) fields.push_back(f.name);
  // Comparing whole vectors also checks the order: the same three names in another order would
  // fail.
  EXPECT_EQ(fields, (std::vector<std::string>{"audioMixer", "musicClips", "sfxClips"}));
  EXPECT_EQ(info.FindField("musicClips")->typeName, "MusicClips");
  EXPECT_EQ(info.FindField("sfxClips")->typeName, "SFXClips");

  const auto& attributes = info.FindField("musicClips")->attributes;
  ASSERT_EQ(attributes.size(), 1u);
  // The cast gives null for an attribute of any other kind, and the ASSERT below then stops the
  // test before the text is read.
  const auto* header = dynamic_cast<const Vintrel::Tonwick::FieldHeader*>(attributes[0].get());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text, "Drag and name your audio clips here and access anywhere in your project");

  for (const char* method : {"_StopSFX", "_StopAllSFX", "_SetMasterVol", "_SetSFXVol", "_SetMusicVol"})
    EXPECT_NE(info.FindMethod(method), nullptr) << method;
}

TEST_F(TonwickFixture, UiBindingsCallTheActionsByName) {
  RegisterSoundTypes();
  std::vector<int> calls;
  // Both plays loop, so neither can end by itself and only the invoked stops can shrink the list.
  Tonwick::PlaySFX(clip, LoopAudio::On, Record(calls));
  const int second = Tonwick::PlaySFX(clip, LoopAudio::On, Record(calls));
  engine::InvokeMethod(*manager, "_StopSFX", second);
  EXPECT_EQ(manager->sfxObjects.size(), 1u);
  engine::InvokeMethod(*manager, "_StopAllSFX");
  EXPECT_TRUE(manager->sfxObjects.empty());
  engine::InvokeMethod(*manager, "_SetMasterVol", 10.0f);
  engine::InvokeMethod(*manager, "_SetSFXVol", -20);  // a whole number is a float too
  EXPECT_EQ(Tonwick::GetMasterVol(), 10);
  EXPECT_EQ(Tonwick::GetSFXVol(), -20);
  // Long enough for a loop of the fixture's 0.1 s clip to have called back several times, so an
  // empty list shows that both plays were really stopped.
  Run(0.3);
  EXPECT_TRUE(calls.empty());
}

// A scene with clip files on disk: the manager's libraries load from and save to their arrays.
class SceneFiles : public ::testing::Test {
 protected:
  // The types are registered before any Load because the scene JSON names its component only by
  // the string "Tonwick". The clip files are written with their extension, while the scene values
  // leave it out: "clips/iconclick" finds clips/iconclick.wav.
  SceneFiles() {
    RegisterSoundTypes();
    std::filesystem::create_directories(dir.File("clips"));
    WriteWav(dir.File("clips/iconclick.wav"), 0.05);
    WriteWav(dir.File("clips/theme.wav"), 0.2);
    resources.AddRoot(dir.path().string());
  }

  // Takes a JSON array of root objects. The roots come back in the order of that array, and the
  // tests index them by it.
  std::vector<engine::SceneObject*> Load(const nlohmann::json& objects) {
    engine::SceneAsset asset{"test.scene", nlohmann::json{{"objects", objects}}};
    return engine::LoadScene(asset);
  }

  LogCapture log;
  // Declared before the resources, so it is destroyed after them and the directory object outlives
  // the lookup that has it as a root.
  TempDir dir;
  engine::Context context;  // each test body makes its own engine on it
  engine::Resources resources;
};

// Two music keys share one path on purpose, to show that a repeated value is kept under both keys.
// No audioMixer is given, so it is expected to be saved as null.
const auto kSoundObject = nlohmann::json::parse(R"({
  "name": "Sound",
  "components": [ {
    "type": "Tonwick",
    "sfxClips": { "keys": ["iconclick"], "values": ["clips/iconclick"] },
    "musicClips": { "keys": ["theme", "intro"], "values": ["clips/theme", "clips/theme"] }
  } ]
})");

TEST_F(SceneFiles, LibrariesRoundTripThroughTheirSavedArrays) {
  // Lives outside the block below, so the saved JSON is all that passes from the first run to the
  // second.
  nlohmann::json savedComponent;
  {
    // This engine ends with the block, before the second one is made, so the later checks see a
    // manager built from the saved JSON alone.
    engine::Engine engine;
    auto roots = Load(nlohmann::json::array({kSoundObject}));
    ASSERT_EQ(roots.size(), 1u);
    auto* manager = Tonwick::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject(), roots[0]);
    ASSERT_EQ(manager->sfxClips.Count(), 1u);
    const auto click = Tonwick::GetSFXClip("iconclick");
    ASSERT_NE(click, nullptr);
    EXPECT_NE(click->name().find("clips/iconclick.wav"), std::string::npos);
    EXPECT_EQ(manager->musicClips.Count(), 2u);
    // Both keys name the same path and must yield the same clip pointer, not two clips with equal
    // content.
    EXPECT_EQ(Tonwick::GetMusicClip("intro"), Tonwick::GetMusicClip("theme"));

    const auto saved = engine::SaveObject(*roots[0]);
    savedComponent = saved["components"][0];
    EXPECT_EQ(savedComponent["sfxClips"], kSoundObject["components"][0]["sfxClips"]);
    const auto& music = savedComponent["musicClips"];
    // Only the number of keys is checked, so the test does not depend on the order in which the
    // map writes them; the two values are equal in either order.
    ASSERT_EQ(music["keys"].size(), 2u);
    EXPECT_EQ(music["values"], nlohmann::json::array({"clips/theme", "clips/theme"}));
    EXPECT_TRUE(savedComponent["audioMixer"].is_null());
  }
  // A fresh run loads what was saved.
  engine::Engine engine;
  // The saved component carries a null audioMixer, so this load also covers a null in that field.
  Load(nlohmann::json::array({{{"name", "Sound"}, {"components", nlohmann::json::array({savedComponent})}}}));
  auto* manager = Tonwick::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(Tonwick::GetSFXClip("iconclick"), nullptr);
  EXPECT_EQ(manager->musicClips.Count(), 2u);
  EXPECT_FALSE(engine::Log::Contains("Tonwick:"));
}

TEST_F(SceneFiles, ABadLibraryFieldFailsTheLoadNamingTheField) {
  struct Case {
    const char* name;
    const char* field;
    const char* fragment;
  };
  // Each fragment is what the message must hold besides the field's name: the path not found, the
  // index of the bad element counted from 0, or the misspelt key itself.
  const std::vector<Case> cases = {
      {"missing clip", R"({ "keys": ["a"], "values": ["clips/nothing"] })", "clips/nothing"},
      {"value not a path", R"({ "keys": ["a"], "values": [3] })", "element 0"},
      {"misspelt key", R"({ "kyes": ["a"], "values": ["clips/theme"] })", "unknown key 'kyes'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so a failed load leaves nothing behind for the next one.
    engine::Engine engine;
    // Works on a copy and replaces sfxClips alone; the music library stays valid, so the error can
    // only come from the field under test.
    auto object = kSoundObject;
    object["components"][0]["sfxClips"] = nlohmann::json::parse(c.field);
    try {
      Load(nlohmann::json::array({object}));
      ADD_FAILURE() << "no exception";
    } catch (const engine::SceneFileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("sfxClips"), std::string::npos) << what;
      EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    }
    // A failed load must not leave a half-built manager as the live instance, even though the rest
    // of its component was valid.
    EXPECT_EQ(Tonwick::Instance(), nullptr);
  }
}

// Unequal saved arrays are ignored without a message: the library loads empty.
TEST_F(SceneFiles, UnequalSavedArraysLoadAnEmptyLibrary) {
  engine::Engine engine;
  auto object = kSoundObject;
  object["components"][0]["sfxClips"] = nlohmann::json::parse(R"({ "keys": ["a", "b"], "values": ["clips/theme"] })");
  Load(nlohmann::json::array({object}));
  ASSERT_NE(Tonwick::Instance(), nullptr);
  EXPECT_EQ(Tonwick::Instance()->sfxClips.Count(), 0u);
  // The fault stays within its own field: the music library of the same component still loads both
  // entries.
  EXPECT_EQ(Tonwick::Instance()->musicClips.Count(), 2u);
}

// Values that are references resolve only once every object of the file exists; the map must
// be rebuilt after that, from the resolved values.
class TargetTable : public SerializableDictionary<std::string, engine::SceneObject*> {
 public:
  static constexpr const char* kFieldTypeName = "TargetTable";
};

// A minimal component with the table as its one field, so the rebuild is tested apart from clips
// and the manager.
class Targets : public engine::Component {
 public:
  TargetTable table;
};

TEST_F(SceneFiles, ALibraryOfReferencesIsRebuiltAfterTheyResolve) {
  engine::TypeRegistry::Global().Register<Targets>("SoundTestTargets").Field("table", &Targets::table);
  engine::Engine engine;
  // Holder comes first on purpose: A and B do not exist yet when its table is read, so the values
  // can only be filled in later. "@B/Child" reaches a child through its root.
  auto roots = Load(nlohmann::json::parse(R"([
    { "name": "Holder", "components": [ { "type": "SoundTestTargets",
        "table": { "keys": ["a", "b"], "values": ["@A", "@B/Child"] } } ] },
    { "name": "A" },
    { "name": "B", "children": [ { "name": "Child" } ] }
  ])"));
  ASSERT_EQ(roots.size(), 3u);
  const auto* holder = roots[0]->GetComponent<Targets>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->table["a"], roots[1]);
  EXPECT_EQ(holder->table["b"], roots[2]->children()[0].get());
  // Saved back as references, each beside its own key.
  const auto saved = engine::SaveObject(*roots[0])["components"][0]["table"];
  ASSERT_EQ(saved["keys"].size(), 2u);
  // Assumes no key order: if the first saved key is "b", the first value must be "@B/Child". A
  // table that wrote keys and values in different orders would fail here.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(saved["values"][i], saved["keys"][i] == "a" ? "@A" : "@B/Child");
}

}  // namespace
}  // namespace sound_test
