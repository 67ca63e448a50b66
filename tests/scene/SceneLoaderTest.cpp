// Scene and template files: creation order, references, and clear errors for bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

using namespace engine;
using nlohmann::json;

namespace {

// Test component whose fields cover a number, a list, an object reference and a component
// reference. Its `Awake` notes whether `target` was already set, so a test can tell whether
// references were filled in before or after that call.
class Holder : public Component {
 public:
  int count = 0;
  std::vector<std::string> names;
  SceneObject* target = nullptr;
  Holder* peer = nullptr;
  // Not registered as a field, so a scene file cannot set it; only `Awake` turns it true.
  bool awakeSawTarget = false;
  void Awake() override { awakeSawTarget = target != nullptr; }
};

// Saved forms that do not hold each field under its own name.
class Clash : public Component {
 public:
  // Registered under "type", the same key under which a saved component keeps its type name, so
  // the two compete for one JSON entry. The copy case for it expects an error, as a number there
  // is no type text.
  int type = 0;
};
class Twice : public Component {
 public:
  // Both are registered under the one name "n", and a JSON object read back has one value per key.
  // The unequal defaults mean that one saved "n" cannot stand for both fields.
  int a = 1, b = 2;
};
// Never given to the registry, so no file in these tests names it and the copy case adds it in
// code.
class Unregistered : public Component {};

class SceneLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registry is global, so registering once per suite is enough, and it must come before the
    // first load. The strings are the keys used in the JSON texts below; renaming one breaks those
    // texts.
    TypeRegistry::Global()
        .Register<Holder>("Holder")
        .Field("count", &Holder::count)
        .Field("names", &Holder::names)
        .Field("target", &Holder::target)
        .Field("peer", &Holder::peer);
    TypeRegistry::Global().Register<Clash>("Clash").Field("type", &Clash::type);
    TypeRegistry::Global().Register<Twice>("Twice").Field("n", &Twice::a).Field("n", &Twice::b);
  }
  // "test.json" is the source name that the error tests look for in messages. The text is parsed
  // here, so malformed JSON throws before the loader is reached; tests of bad syntax go through
  // real files instead.
  static SceneAsset Asset(const std::string& text) { return {"test.json", json::parse(text)}; }
  // Declared before the engine, so it is built first and destroyed last; the engine's destructor
  // still runs while it exists.
  Context context;
  Engine engine;
};

// Both references point forward: "@Root/Child" to a child and "@Other" to a root that comes later
// in the file. They can be resolved only once those objects exist, and `Awake` has to wait until
// then.
TEST_F(SceneLoaderTest, FieldsAndReferencesAreSetBeforeAwake) {
  auto roots = LoadScene(Asset(R"({"objects": [
    {"name": "Root", "components": [{"type": "Holder", "count": 3, "names": ["a", "b"],
                                     "target": "@Root/Child", "peer": "@Other"}],
     "children": [{"name": "Child"}]},
    {"name": "Other", "components": [{"type": "Holder"}]}]})"));
  ASSERT_EQ(roots.size(), 2u);
  auto* h = roots[0]->GetComponent<Holder>();
  EXPECT_EQ(h->count, 3);
  EXPECT_EQ(h->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(h->target->path(), "Root/Child");
  EXPECT_EQ(h->peer, roots[1]->GetComponent<Holder>());
  EXPECT_TRUE(h->awakeSawTarget);
}

// The parent already has one child, so two copies make three and the second copy must sit at index
// 2. The template's paths start at its own root, "@Icon/Pic", wherever the copy is placed.
TEST_F(SceneLoaderTest, TemplateInstantiatesUnderParentAsLastChild) {
  auto* parent = SceneObject::Create("Grid");
  SceneObject::Create("First", parent);
  const auto tmpl = Asset(R"({"name": "Icon", "components": [{"type": "Holder", "target": "@Icon/Pic"}],
                               "children": [{"name": "Pic"}]})");
  auto* a = Instantiate(tmpl, parent);
  auto* b = Instantiate(tmpl, parent);
  ASSERT_EQ(parent->children().size(), 3u);
  EXPECT_EQ(parent->children()[2].get(), b);
  // Each copy's references point into that copy.
  EXPECT_EQ(a->GetComponent<Holder>()->target->parent(), a);
  EXPECT_EQ(b->GetComponent<Holder>()->target->parent(), b);
}

// One faulty scene text and the pieces its error message must contain, so that the wording around
// them may change freely.
struct BadCase {
  const char* what;
  const char* text;
  std::vector<std::string> mustName;
};

TEST_F(SceneLoaderTest, BadFilesNameFileObjectAndFieldAndLeaveNothingBehind) {
  const BadCase cases[] = {
      {"unknown component",
       R"({"objects": [{"name": "A", "children": [{"name": "B",
          "components": [{"type": "Nope"}]}]}]})",
       {"test.json", "A/B", "Nope"}},
      {"unknown field",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "colour": 1}]}]})",
       {"test.json", "'A'", "colour"}},
      {"wrong type",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "x"}]}]})",
       {"test.json", "'A'", "count", "integer"}},
      {"broken reference",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder",
          "target": "@A/Missing"}]}]})",
       {"test.json", "'A'", "target", "@A/Missing"}},
      {"reference to wrong component",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder",
          "peer": "@B"}]}, {"name": "B"}]})",
       {"test.json", "peer", "'B'"}},
      {"no objects", R"({"things": []})", {"test.json", "objects"}},
      {"unknown key", R"({"objects": [{"name": "A", "colour": 1}]})", {"test.json", "colour"}},
      {"broken reference before a good one in a child",
       R"({"objects": [{"name": "Alpha", "components": [
          {"type": "Holder", "target": "@Alpha/Gone"}], "children": [{"name": "Beta",
          "components": [{"type": "Holder", "target": "@Alpha"}]}]}]})",
       {"test.json: object 'Alpha', component Holder, field 'target': reference \"@Alpha/Gone\""}},
  };
  // Each case starts from an empty scene because the previous one must have left no roots. An
  // exception of another type than `SceneFileError` is not caught here and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadScene(Asset(c.text));
      ADD_FAILURE() << "no error";
    } catch (const SceneFileError& e) {
      // The pieces are looked for separately, in no set order. The last case instead gives one
      // long piece, which pins the order of file, object, component, field and reference, and
      // requires the parent's broken reference to be reported although the child's is good.
      for (const auto& part : c.mustName) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    // The roots are checked after a frame has run, so the check describes the scene as the next
    // frame would find it.
    engine.RunFrame(1 / 60.f);
    EXPECT_TRUE(engine.roots().empty());
  }
}

TEST_F(SceneLoaderTest, InvalidJsonFileIsAnErrorNamingTheFile) {
  const testsupport::TempDir dir;
  const auto file = dir.path() / "bad-scene.json";
  // A syntax error, and a number too large for a double (which the JSON reader reports apart).
  for (const char* text : {"{ \"objects\": [ ", "{ \"objects\": [], \"x\": 1e999 }"}) {
    SCOPED_TRACE(text);
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the load reads the file. Opening it truncates, so the second text replaces the first.
    std::ofstream(file) << text;
    try {
      LoadSceneFile(file.string());
      FAIL() << "no error";
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
    }
  }
  std::filesystem::remove(file);
}

// An object `levels` deep: "n" inside "n" ..., the innermost named "leaf".
std::string NestedObject(int levels) {
  std::string text;
  // Starting at 1 leaves one level for the leaf: for 3 levels this adds two wrappers, and 1 level
  // gives the leaf alone. Building the text in loops keeps the 20000-level case from recursing
  // here.
  for (int i = 1; i < levels; ++i) text += R"({"name": "n", "children": [)";
  text += R"({"name": "leaf"})";
  for (int i = 1; i < levels; ++i) text += "]}";
  return text;
}

struct NestingCase {
  int levels;
  // Whether the load must succeed; otherwise it must throw an error that names the file and says
  // "deeper than".
  bool loads;
};

// Files nested deeper than any real scene are refused with an error naming the file: the
// deepest ones while parsing, before anything walks them, the rest by the loader's own limit.
TEST_F(SceneLoaderTest, DeeplyNestedFilesAreRefusedNamingTheFile) {
  testsupport::TempDir dir;
  // The last two entries pin the limit from both sides: exactly `kMaxObjectDepth` levels load and
  // one more does not. Each extra object level adds two JSON levels, the "children" array and the
  // object in it.
  const NestingCase cases[] = {{20000, false}, {300, false}, {kMaxObjectDepth + 1, false}, {kMaxObjectDepth, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::string file = dir.File("deep" + std::to_string(c.levels) + ".json");
    std::ofstream(file) << R"({"objects": [)" << NestedObject(c.levels) << "]}";
    try {
      const auto roots = LoadSceneFile(file);
      // Reached only when nothing was thrown, so this is where a file that should have been
      // refused shows up as a failure.
      EXPECT_TRUE(c.loads) << "no error";
      ASSERT_EQ(roots.size(), 1u);
      const auto* leaf = SceneObject::Find("leaf");
      ASSERT_NE(leaf, nullptr);
      // Each "n" above the leaf adds two characters, "n/", and "leaf" adds four. Three levels give
      // "n/n/leaf", which is 2 * 2 + 4 = 8.
      EXPECT_EQ(leaf->path().size(), 2u * (c.levels - 1) + 4);
      // Clears the loaded tree so that the check for no roots below holds for the loading case
      // too.
      Destroy(roots[0]);
    } catch (const SceneFileError& e) {
      EXPECT_FALSE(c.loads) << e.what();
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("deeper than"), std::string::npos) << e.what();
    }
    engine.RunFrame(1 / 60.f);
    EXPECT_TRUE(engine.roots().empty());
  }

  // A template goes through the same parse.
  std::filesystem::create_directories(dir.File("Buttons"));
  // The file lies under "Buttons" in the root added below, and is asked for by that relative path
  // without ".json". The refusal arrives as a `ResourceError` here, not as the `SceneFileError` of
  // a scene file.
  std::ofstream(dir.File("Buttons/deep.json")) << NestedObject(20000);
  Resources resources;
  resources.AddRoot(dir.path().string());
  try {
    InstantiateResource("Buttons/deep");
    ADD_FAILURE() << "no error";
  } catch (const ResourceError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.File("Buttons/deep.json")), std::string::npos) << e.what();
  }
  EXPECT_TRUE(engine.roots().empty());
}

// Trees made in code have no file limit; paths, finds, activation and teardown walk them without
// recursion, and saving one too deep to load again is refused.
TEST_F(SceneLoaderTest, TreesDeeperThanAnyFileAreWalkedWithoutRecursion) {
  constexpr int kLevels = 100000;
  auto* root = SceneObject::Create("n");
  auto* deepest = root;
  // The root counts as the first level, so the loop adds 99999 objects and only the last is called
  // "leaf". Its path is then 2 * 99999 + 4 = 200002 characters long.
  for (int i = 1; i < kLevels; ++i) deepest = SceneObject::Create(i + 1 == kLevels ? "leaf" : "n", deepest);
  // Placed at the very bottom so that the activation checks prove the change travelled from the
  // root down through the whole tree.
  auto* holder = deepest->AddComponent<Holder>();
  EXPECT_EQ(deepest->path().size(), 2u * (kLevels - 1) + 4);
  EXPECT_EQ(SceneObject::Find("leaf"), deepest);
  // Only the root's own flag changes; the holder becomes inactive through its ancestor. `Find`
  // must then miss the leaf, as it passes over objects that are inactive in this way.
  root->SetActive(false);
  EXPECT_FALSE(holder->isActiveAndEnabled());
  EXPECT_EQ(SceneObject::Find("leaf"), nullptr);
  root->SetActive(true);
  EXPECT_TRUE(holder->isActiveAndEnabled());
  try {
    SaveObject(*root);
    ADD_FAILURE() << "no error";
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("deeper than 256"), std::string::npos) << e.what();
  }
  Destroy(root);
  engine.RunFrame(1 / 60.f);
  EXPECT_TRUE(engine.roots().empty());
  // A second one is left to the engine's own teardown.
  auto* other = SceneObject::Create("m");
  // Nothing is checked after this. The fixture destroys the engine when the test ends, and a
  // recursive teardown of a tree this deep could exhaust the stack and crash the run.
  for (int i = 1; i < kLevels; ++i) other = SceneObject::Create("m", other);
}

TEST_F(SceneLoaderTest, SaveWritesFieldsAndReferencesBack) {
  auto roots = LoadScene(Asset(R"({"objects": [{"name": "Root", "components": [{"type": "Holder",
      "count": 2, "target": "@Root/C"}], "children": [{"name": "C", "active": false}]}]})"));
  // References are held as pointers while the tree is live, so saving has to turn `target` back
  // into its path text.
  const auto saved = SaveObject(*roots[0]);
  EXPECT_EQ(saved["components"][0]["count"], 2);
  EXPECT_EQ(saved["components"][0]["target"], "@Root/C");
  EXPECT_EQ(saved["children"][0]["active"], false);
}

}  // namespace

namespace {

// A resource template is checked once and then copied from what the check found: every copy is
// the same tree with its references inside itself, and a bad value fails every copy alike.
TEST_F(SceneLoaderTest, EveryCopyOfAResourceTemplateLoadsAlike) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.File("Buttons"));
  // "target" and "peer" carry the same text, "@Icon/Pic". The type of the field decides what it
  // becomes: the object for one, that object's `Holder` for the other.
  std::ofstream(dir.File("Buttons/icon.json")) << R"({"name": "Icon", "components": [
      {"type": "Holder", "count": 2, "target": "@Icon/Pic", "peer": "@Icon/Pic"}],
    "children": [{"name": "Pic", "active": false, "components": [{"type": "Holder", "names": ["x"]}]}]})";
  std::ofstream(dir.File("Buttons/bad.json")) << R"({"name": "Bad", "children": [
      {"name": "Pic", "components": [{"type": "Holder", "count": "two"}]}]})";
  Resources resources;
  resources.AddRoot(dir.path().string());
  auto* grid = SceneObject::Create("Grid");
  // More than one copy is needed because the later ones are made from what the first check kept,
  // and must not point into the first copy.
  for (int i = 0; i < 3; ++i) {
    auto* icon = InstantiateResource("Buttons/icon", grid);
    ASSERT_EQ(icon->parent(), grid);
    const auto* pic = icon->transform().Find("Pic");
    ASSERT_NE(pic, nullptr);
    auto* h = icon->GetComponent<Holder>();
    EXPECT_EQ(h->count, 2);
    EXPECT_EQ(h->target, &pic->gameObject()) << "copy " << i;
    EXPECT_EQ(h->peer, pic->gameObject().GetComponent<Holder>()) << "copy " << i;
    EXPECT_FALSE(pic->gameObject().activeSelf());
    // The front child is the first copy, so copy 0 is compared with itself and the next two with
    // copy 0.
    EXPECT_EQ(SaveObject(*icon), SaveObject(*grid->children().front())) << "copy " << i;
  }
  // Asked for twice so that the second failure, after the template has already been seen, is held
  // to the same message as the first.
  for (int i = 0; i < 2; ++i) {
    try {
      InstantiateResource("Buttons/bad", grid);
      ADD_FAILURE() << "no error";
    } catch (const SceneFileError& e) {
      // The path starts at the template's root, 'Bad/Pic', and does not include the "Grid" parent
      // the copy was meant for.
      EXPECT_NE(std::string(e.what()).find("object 'Bad/Pic', component Holder, field 'count'"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(grid->children().size(), 3u) << "a failed copy leaves nothing";
}

}  // namespace

namespace {

// What a copy comes to: its saved form, or the error that stopped it.
template <class Make>
std::string Outcome(Make make) {
  // The copy is made inside the `try`, which is why callers pass a lambda rather than a finished
  // object. A successful copy is left in the scene, and the child count in the copy test relies on
  // that.
  try {
    return SaveObject(*make()).dump();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// A scene, a change made to it in code, and the expected result. The change runs after loading and
// before either copy, for states that a file could not describe or load.
struct CopyCase {
  const char* what;
  const char* objects;  // the scene's "objects"; the copy is of "Grid/Row"
  std::function<void(SceneObject& row)> change;
  // Null means that both copies must succeed.
  const char* error = nullptr;  // a part of the message both copies fail with
};

// A live tree is copied field by field; each copy must be the one its saved text would load
// into: the same objects, values, references and errors.
TEST_F(SceneLoaderTest, ACopyOfALiveTreeIsTheCopyItsSavedTextLoads) {
  // A callable that does nothing, since calling an empty `std::function` would throw.
  const auto none = [](SceneObject&) {};
  const CopyCase cases[] = {
      {"values, references in and out, an inactive child",
       R"([{"name": "Grid", "children": [{"name": "Row",
             "components": [{"type": "Holder", "count": 4, "names": ["a", "b"], "target": "@Grid/Row/Pic",
                             "peer": "@Other"}],
             "children": [{"name": "Pic", "active": false, "components": [{"type": "Holder", "target": "@Grid"}]}]}]},
           {"name": "Other", "components": [{"type": "Holder"}]}])",
       none},
      {"a component the registry does not know", R"([{"name": "Grid", "children": [{"name": "Row"}]}])",
       [](SceneObject& row) { row.AddComponent<Unregistered>(); }},
      {"a reference to the second of two components of a type",
       R"([{"name": "Grid", "children": [{"name": "Row", "components": [{"type": "Holder"}]}]},
           {"name": "Other", "components": [{"type": "Holder", "count": 1}, {"type": "Holder", "count": 2}]}])",
       [](SceneObject& row) {
         // A path such as "@Other" names an object and not which of its components is meant, so
         // this link to the component at index 1 is made in code.
         row.GetComponent<Holder>()->peer = static_cast<Holder*>(SceneObject::Find("Other")->components()[1].get());
       }},
      {"a reference to an object no longer in the scene",
       R"([{"name": "Grid", "children": [{"name": "Row", "components": [{"type": "Holder", "target": "@Other/X"}]}]},
           {"name": "Other", "children": [{"name": "X"}]}])",
       [](SceneObject&) { Destroy(&SceneObject::Find("Other")->transform().Find("X")->gameObject()); },
       "copy of 'Grid/Row': object 'Row', component Holder, field 'target': reference \"@Other/X\" names no object"},
      {"a field named \"type\"",
       R"([{"name": "Grid", "children": [{"name": "Row", "components": [{"type": "Clash"}]}]}])", none,
       "a component needs a \"type\" text"},
      {"two fields of one name",
       R"([{"name": "Grid", "children": [{"name": "Row", "components": [{"type": "Twice"}]}]}])", none},
      {"deeper than a file may nest", R"([{"name": "Grid", "children": [{"name": "Row"}]}])",
       [](SceneObject& row) {
         // Adds `kMaxObjectDepth` objects below the row. With the row itself the tree is one level
         // over the limit.
         auto* deepest = &row;
         for (int i = 0; i < kMaxObjectDepth; ++i) deepest = SceneObject::Create("n", deepest);
       },
       "cannot be saved: objects nest deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadScene(Asset(std::string(R"({"objects": )") + c.objects + "}"));
    auto* grid = SceneObject::Find("Grid");
    auto* row = &grid->transform().Find("Row")->gameObject();
    c.change(*row);
    // Both copies are made from the same unchanged row, the direct one first. The second goes
    // through a snapshot, which is the saved form that the direct copy has to match.
    const auto direct = Outcome([&] { return Instantiate(*row, grid); });
    const auto viaText = Outcome([&] { return Instantiate(Snapshot(*row), grid); });
    EXPECT_EQ(direct, viaText);
    // Only `direct` is searched, because the comparison above already requires the other outcome
    // to be the same text.
    if (c.error) EXPECT_NE(direct.find(c.error), std::string::npos) << direct;
    else EXPECT_FALSE(direct.starts_with("error")) << direct;
    // The row plus two successful copies make 3 children; when both fail, only the row is left.
    EXPECT_EQ(grid->children().size(), c.error ? 1u : 3u) << "a failed copy leaves nothing";
    // The cases reuse the names "Grid" and "Other", so the old scene must be gone before the next
    // one looks its objects up by name.
    engine.UnloadScene();
    engine.RunFrame(1 / 60.f);
  }
}

TEST_F(SceneLoaderTest, ACopyHasItsOwnValuesAndPointsIntoItselfOnly) {
  LoadScene(Asset(R"({"objects": [{"name": "Grid", "children": [{"name": "Row",
      "components": [{"type": "Holder", "names": ["a"], "target": "@Grid/Row/Pic", "peer": "@Other"}],
      "children": [{"name": "Pic"}]}]}, {"name": "Other", "components": [{"type": "Holder"}]}]})"));
  auto* grid = SceneObject::Find("Grid");
  auto* row = &grid->transform().Find("Row")->gameObject();
  auto* copy = Instantiate(*row, grid);
  auto* original = row->GetComponent<Holder>();
  auto* copied = copy->GetComponent<Holder>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  // A reference to something inside the copied tree is moved to the matching object in the copy,
  // while the next check shows that one leading outside still points at the original's target.
  EXPECT_EQ(copied->target, &copy->transform().Find("Pic")->gameObject());
  EXPECT_EQ(copied->peer, SceneObject::Find("Other")->GetComponent<Holder>());
  EXPECT_TRUE(copied->awakeSawTarget);
  // Changing the original after the copy shows that the list was copied and is not shared between
  // the two.
  original->names.push_back("b");
  EXPECT_EQ(copied->names, (std::vector<std::string>{"a"}));
}

}  // namespace
