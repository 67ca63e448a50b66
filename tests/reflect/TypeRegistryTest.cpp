// The type registry: descriptions given by each type's Describe (its own or its base's), private
// members reached through it, enum names declared next to the enum, and the answers core gets for
// messages and type names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "support/LogCapture.h"

using namespace engine;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

enum class Loudness { Quiet, Loud };
constexpr auto EnumNames(Loudness) {
  return std::to_array<std::pair<std::string_view, Loudness>>({{"Quiet", Loudness::Quiet}, {"Loud", Loudness::Loud}});
}
enum class Unnamed { A, B };

// A base class whose scene field and method are private, described by its own Describe.
class Knob : public Behaviour {
 public:
  Loudness loudness = Loudness::Quiet;
  float level() const { return level_; }
  int turns() const { return turns_; }

  static void Describe(TypeBuilder<Knob>& type) {
    type.Field("level", &Knob::level_).Field("loudness", &Knob::loudness).Method("Turn", &Knob::Turn);
  }

 private:
  void Turn(int by) { turns_ += by; }
  float level_ = 0;
  int turns_ = 0;
};

// Declares no Describe: described as a Knob, made as a BigKnob.
class BigKnob : public Knob {
 public:
  int size = 2;
};

// Its own description, which lists a member of its base among its own.
class Dial : public Knob {
 public:
  int notches = 0;
  Unnamed unnamed = Unnamed::A;
  static void Describe(TypeBuilder<Dial>& type) {
    type.Field("notches", &Dial::notches).Field("loudness", &Dial::loudness).Field("unnamed", &Dial::unnamed);
  }
};

class Unregistered : public Component {};

std::vector<std::string> FieldNames(const TypeInfo& info) {
  std::vector<std::string> names;
  for (const auto& f : info.fields) names.push_back(f.name);
  return names;
}

class TypeRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& registry = TypeRegistry::Global();
    registry.Register<Knob>("ReflectKnob");
    registry.Register<BigKnob>("ReflectBigKnob");
    registry.Register<Dial>("ReflectDial");
  }
  testsupport::LogCapture log;

  // One object "Board" with one component given as a scene-file entry.
  static Component* LoadOne(const json& component) {
    const json object = {{"name", "Board"}, {"components", {component}}};
    const auto roots = LoadScene({"reflect.json", json{{"objects", {object}}}});
    return roots.at(0)->components().at(0).get();
  }

  Context context;
  Engine engine;
};

TEST_F(TypeRegistryTest, RegisteringAgainDoesNotDescribeTheTypeTwice) {
  const auto* dial = TypeRegistry::Global().Find("ReflectDial");
  ASSERT_NE(dial, nullptr);
  TypeRegistry::Global().Register<Dial>("ReflectDial");
  EXPECT_EQ(TypeRegistry::Global().Find(typeid(Dial)), dial);
  EXPECT_EQ(FieldNames(*dial), (std::vector<std::string>{"notches", "loudness", "unnamed"}));
  EXPECT_TRUE(dial->methods.empty()) << "a Describe of its own replaces the base's";
}

TEST_F(TypeRegistryTest, SubclassWithoutDescribeIsDescribedByItsBaseAndReachesPrivateMembers) {
  const auto* info = TypeRegistry::Global().Find("ReflectBigKnob");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FieldNames(*info), (std::vector<std::string>{"level", "loudness"}));
  ASSERT_NE(info->FindMethod("Turn"), nullptr);
  EXPECT_EQ(info->FindMethod("Turn")->arg, ArgKind::Int);
  ASSERT_TRUE(info->create);
  EXPECT_NE(dynamic_cast<BigKnob*>(info->create().get()), nullptr);

  auto* knob = dynamic_cast<BigKnob*>(LoadOne({{"type", "ReflectBigKnob"}, {"level", 0.5}, {"loudness", "Loud"}}));
  ASSERT_NE(knob, nullptr);
  EXPECT_FLOAT_EQ(knob->level(), 0.5f);
  EXPECT_EQ(knob->loudness, Loudness::Loud);
  knob->gameObject()->SendMessage("Turn", 3);
  EXPECT_EQ(knob->turns(), 3);

  const json saved = SaveObject(*knob->gameObject())["components"][0];
  EXPECT_EQ(saved["type"], "ReflectBigKnob");
  EXPECT_EQ(saved["level"], 0.5);
  EXPECT_EQ(saved["loudness"], "Loud");
}

struct EnumCase {
  json value;
  Loudness loaded;
  const char* error;  // null: loads
};
const EnumCase kLoudnessCases[] = {
    {"Loud", Loudness::Loud, nullptr},      {"Quiet", Loudness::Quiet, nullptr},
    {1, Loudness::Loud, nullptr},  // a number is the value with that number
    {"loud", {}, "unknown value \"loud\""}, {true, {}, "expected a name or a number, found true"},
};

TEST_F(TypeRegistryTest, EnumFieldsGoByTheNamesDeclaredNextToTheEnum) {
  for (const auto& c : kLoudnessCases) {
    SCOPED_TRACE(c.value.dump());
    const json entry = {{"type", "ReflectDial"}, {"loudness", c.value}};
    if (c.error) {
      try {
        LoadOne(entry);
        ADD_FAILURE() << "loaded";
      } catch (const SceneFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("loudness"));
        EXPECT_THAT(e.what(), HasSubstr(c.error));
      }
      continue;
    }
    auto* dial = dynamic_cast<Dial*>(LoadOne(entry));
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->loudness, c.loaded);
    const json saved = SaveObject(*dial->gameObject())["components"][0];
    EXPECT_EQ(saved["loudness"], c.loaded == Loudness::Loud ? "Loud" : "Quiet");
  }
}

TEST_F(TypeRegistryTest, EnumWithoutNamesGoesByNumberOnly) {
  auto* dial = dynamic_cast<Dial*>(LoadOne({{"type", "ReflectDial"}, {"unnamed", 1}}));
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(dial->unnamed, Unnamed::B);
  EXPECT_EQ(SaveObject(*dial->gameObject())["components"][0]["unnamed"], 1);
  EXPECT_THROW(LoadOne({{"type", "ReflectDial"}, {"unnamed", "B"}}), SceneFileError);
}

TEST_F(TypeRegistryTest, MessagesAndTypeNamesComeFromTheRegistry) {
  auto* board = SceneObject::Create("Board");
  auto* knob = board->AddComponent<Knob>();
  auto* big = board->AddComponent<BigKnob>();
  auto* other = board->AddComponent<Unregistered>();
  EXPECT_EQ(big->TypeName(), "ReflectBigKnob");
  EXPECT_EQ(other->TypeName(), typeid(Unregistered).name());

  board->SendMessage("Turn", 2);
  EXPECT_EQ(knob->turns(), 2);
  EXPECT_EQ(big->turns(), 2);

  // A receiver that cannot take the argument is an error of its own, not a missing receiver.
  board->SendMessage("Turn", std::string("twice"));
  EXPECT_TRUE(Log::Contains("SendMessage failed: method 'Turn' takes an argument of another type"));
  EXPECT_FALSE(Log::Contains("has no receiver"));
  board->SendMessage("Push");
  EXPECT_TRUE(Log::Contains("SendMessage Push has no receiver on 'Board'"));
}

// A field of every type held by value.
class Values : public Component {
 public:
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  std::optional<std::string> maybe;
  Loudness named = Loudness::Quiet;
  Unnamed unnamed = Unnamed::A;
  std::vector<std::string> list;
  Vector2 v2;
  Vector3 v3;
  Color colour;
};

// Names that stand for two values do not survive a save and a load; nor do references.
enum class Twofold { A, B };
constexpr auto EnumNames(Twofold) {
  return std::to_array<std::pair<std::string_view, Twofold>>({{"A", Twofold::A}, {"A", Twofold::B}});
}
static_assert(FieldByValue<Loudness> && FieldByValue<Unnamed> && FieldByValue<std::vector<Color>>);
static_assert(!FieldByValue<Twofold> && !FieldByValue<SceneObject*> && !FieldByValue<std::vector<SceneObject*>>);

struct ValueCase {
  const char* field;
  json value;
};
const ValueCase kValueCases[] = {
    {"b", true},
    {"i", -7},
    {"f", 0.1},
    {"s", "text"},
    {"maybe", nullptr},
    {"maybe", "x"},
    {"named", "Loud"},
    {"named", 1},
    {"unnamed", 1},
    {"list", {"a", "b"}},
    {"v2", {1.5, -2}},
    {"v3", {1, 2, 3}},
    {"colour", "#FF000080"},
    {"colour", {0.1, 0.2, 0.3}},  // 3 numbers: opaque
};

// A value read once and set on a component, and a field copied from one component to another,
// must each give what loading the value, and loading what saving wrote, give.
TEST_F(TypeRegistryTest, ValueFieldsReadOnceAndCopiedAsTheyLoadAndSave) {
  auto info = TypeRegistry::Global().Register<Values>("ReflectValues");
  info.Field("b", &Values::b).Field("i", &Values::i).Field("f", &Values::f).Field("s", &Values::s);
  info.Field("maybe", &Values::maybe).Field("named", &Values::named).Field("unnamed", &Values::unnamed);
  info.Field("list", &Values::list).Field("v2", &Values::v2).Field("v3", &Values::v3).Field("colour", &Values::colour);
  for (const auto& c : kValueCases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    const auto* field = TypeRegistry::Global().Find("ReflectValues")->FindField(c.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->parse && field->copy);
    Values loaded, read, copied, reloaded;
    struct : SaveContext {
      std::string ReferenceTo(const SceneObject*) override { return {}; }
    } save;
    struct Loads : LoadContext {
      void Defer(std::function<void()>) override {}
      SceneObject* ResolveObject(std::string_view) override { return nullptr; }
    } load;
    field->load(loaded, c.value, load);
    field->parse(c.value)(read);
    field->copy(loaded, copied);
    field->load(reloaded, field->save(loaded, save), load);
    for (const auto* v : {&read, &copied, &reloaded}) EXPECT_EQ(field->save(*v, save), field->save(loaded, save));
  }
}

}  // namespace
