// The saved-arrays map: rebuilding the map from its saved arrays and back, the map interface, its
// view over std::any, values saved wrapped, the scene-file form, and the manager's clip lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "sound/SerializableDictionary.h"

namespace sound_test {
namespace {

using Strings = std::vector<std::string>;

// A text map whose saved arrays the tests can set and read, as the loader does.
class TextMap : public SerializableDictionary<std::string, std::string> {
 public:
  using SerializableDictionary<std::string, std::string>::SerializableDictionary;
  using SerializableDictionaryBase<std::string, std::string, std::string>::m_keys;
  using SerializableDictionaryBase<std::string, std::string, std::string>::m_values;
};

// The map promises no order of enumeration, so comparisons go through a sorted copy.
std::map<std::string, std::string> Sorted(const TextMap& m) { return {m.begin(), m.end()}; }

// Keys of a std::map are unique, so Add has no duplicate to refuse here.
TextMap Holding(const std::map<std::string, std::string>& entries) {
  TextMap m;
  for (const auto& [k, v] : entries) m.Add(k, v);
  return m;
}

// A loader context that keeps deferred work for the test to run.
class TestLoadContext : public engine::LoadContext {
 public:
  // Work is kept and not run, so a test can see whether a load left anything to be done later.
  void Defer(std::function<void()> fixup) override { deferred.push_back(std::move(fixup)); }
  // Text entries refer to no scene objects, so a load that asks for one fails loudly.
  engine::SceneObject* ResolveObject(std::string_view reference) override {
    throw engine::FieldError("no object " + std::string(reference));
  }
  std::vector<std::function<void()>> deferred;
};

class TestSaveContext : public engine::SaveContext {
 public:
  // A fixed text is enough, since the maps saved here hold no object references.
  std::string ReferenceTo(const engine::SceneObject*) override { return "@?"; }
};

// ---- LoadFromArrays / StoreToArrays --------------------------------------------------------------

struct LoadCase {
  const char* name;
  // An absent array (nullopt) and an empty one are different inputs: the first leaves the map
  // alone, the second empties it.
  std::optional<Strings> keys;
  std::optional<Strings> values;
  std::map<std::string, std::string> expected;  // the map holds {"old": "o"} before the load
  bool loads;                                   // arrays taken (and dropped)
};

TEST(SerializableDictionary, LoadFromArrays) {
  const std::map<std::string, std::string> old = {{"old", "o"}};
  const std::vector<LoadCase> cases = {
      {"last duplicate wins", Strings{"a", "b", "a"}, Strings{"x", "y", "z"}, {{"a", "z"}, {"b", "y"}}, true},
      {"more keys than values", Strings{"a", "b"}, Strings{"x"}, old, false},
      {"more values than keys", Strings{"a"}, Strings{"x", "y"}, old, false},
      {"keys absent", std::nullopt, Strings{"x"}, old, false},
      {"values absent", Strings{"a"}, std::nullopt, old, false},
      {"empty arrays", Strings{}, Strings{}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old entry tells the outcomes apart. It must survive a refused load and vanish after a
    // good one, which replaces the contents and does not merge into them.
    TextMap m = Holding(old);
    m.m_keys = c.keys;
    m.m_values = c.values;
    m.LoadFromArrays();
    EXPECT_EQ(Sorted(m), c.expected);
    // Three saved keys with "a" twice must count as 2 entries, not 3.
    EXPECT_EQ(m.Count(), c.expected.size());
    if (c.loads) {
      EXPECT_FALSE(m.m_keys.has_value());
      EXPECT_FALSE(m.m_values.has_value());
    } else {
      // A refused load keeps the arrays exactly as they were, including which one is absent.
      EXPECT_EQ(m.m_keys, c.keys);
      EXPECT_EQ(m.m_values, c.values);
    }
  }
}

TEST(SerializableDictionary, StoreToArraysWritesEveryEntryOnceAsParallelArrays) {
  TextMap m;
  // "a" is saved twice, so the load leaves two entries, a=z and b=y, and the store must write two
  // and not the original three.
  m.m_keys = Strings{"a", "b", "a"};
  m.m_values = Strings{"x", "y", "z"};
  m.LoadFromArrays();
  m.StoreToArrays();
  ASSERT_TRUE(m.m_keys && m.m_values);
  ASSERT_EQ(m.m_keys->size(), 2u);
  ASSERT_EQ(m.m_values->size(), 2u);
  // Checks that key and value share an index without assuming which entry comes first.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(m[(*m.m_keys)[i]], (*m.m_values)[i]);
  // Sorting a copy keeps the saved arrays parallel. The load further down still needs them paired.
  Strings keys = *m.m_keys;
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Strings{"a", "b"}));

  // A load after the save rebuilds the same map and drops the arrays again.
  m.Clear();
  m.LoadFromArrays();
  EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"a", "z"}, {"b", "y"}}));
  EXPECT_FALSE(m.m_keys.has_value());

  TextMap empty;
  // An empty map saves arrays that are present but empty, so loading them gives an empty map again
  // instead of being ignored.
  empty.StoreToArrays();
  EXPECT_EQ(empty.m_keys, Strings{});
  EXPECT_EQ(empty.m_values, Strings{});
}

// ---- The map interface -------------------------------------------------------------------------

TEST(SerializableDictionary, LookupIsExactAndCaseSensitive) {
  const TextMap m = Holding({{"iconclick", "clips/iconclick"}});
  EXPECT_EQ(m["iconclick"], "clips/iconclick");
  EXPECT_EQ(m.Item("iconclick"), "clips/iconclick");
  // Near misses: other casing, a trailing space and the empty name. None may be folded or trimmed
  // into a match.
  for (const char* name : {"IconClick", "ICONCLICK", "iconClick", "iconclick ", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(m.ContainsKey(name));
    std::string out = "untouched";
    EXPECT_FALSE(m.TryGetValue(name, out));
    // A miss must leave the caller's variable as it was, so a default set beforehand survives.
    EXPECT_EQ(out, "untouched");
    try {
      (void)m[name];
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      // The message has to quote the key that was asked for. For the empty name that means a pair
      // of quotes with nothing between them.
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(name) + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(SerializableDictionary, AddRefusesAPresentKeyAndItemReplaces) {
  TextMap m = Holding({{"a", "x"}});
  try {
    m.Add("a", "other");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("\"a\""), std::string::npos) << e.what();
  }
  // The pair form of Add must refuse a present key just as the two-argument form does.
  EXPECT_THROW(m.Add({"a", "other"}), std::invalid_argument);
  EXPECT_EQ(m["a"], "x");

  // With a value as second argument, Item replaces a present entry and inserts a missing one,
  // where Add would throw on the first.
  m.Item("a", "replaced");
  m.Item("b", "new");
  EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"a", "replaced"}, {"b", "new"}}));
  EXPECT_FALSE(m.IsReadOnly());
}

TEST(SerializableDictionary, PairOperationsNeedAnEqualValue) {
  TextMap m = Holding({{"a", "x"}, {"b", "y"}});
  EXPECT_TRUE(m.Contains({"a", "x"}));
  EXPECT_FALSE(m.Contains({"a", "y"}));
  // The pair type is spelled out because {"a", "y"} could also build a std::string from two
  // pointers, which would make the key overload of Remove a candidate. The value differs from "x",
  // so nothing is removed.
  EXPECT_FALSE(m.Remove(TextMap::KeyValuePair{"a", "y"}));
  EXPECT_TRUE(m.ContainsKey("a"));
  EXPECT_TRUE(m.Remove(TextMap::KeyValuePair{"a", "x"}));
  EXPECT_FALSE(m.ContainsKey("a"));
  EXPECT_TRUE(m.Remove(std::string("b")));
  EXPECT_FALSE(m.Remove(std::string("b")));
  EXPECT_EQ(m.Count(), 0u);
}

TEST(SerializableDictionary, KeysValuesAndCopyToFollowTheEnumeration) {
  const TextMap m = Holding({{"a", "x"}, {"b", "y"}, {"c", "z"}});
  const auto keys = m.Keys();
  const auto values = m.Values();
  ASSERT_EQ(keys.size(), 3u);
  // Keys and Values must walk the map in the same order, so that one index finds both halves of an
  // entry.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(m[keys[i]], values[i]);

  std::vector<TextMap::KeyValuePair> array(5, {"-", "-"});
  // Three entries from index 2 fill slots 2 to 4 of five, an exact fit. Slots 0 and 1 keep their
  // filler.
  m.CopyTo(array, 2);
  EXPECT_EQ(array[0].first, "-");
  EXPECT_EQ(array[1].first, "-");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(array[2 + i], (TextMap::KeyValuePair{keys[i], values[i]}));

  // Index 6 lies outside an array of five, which is a range error. Index 3 is inside it but leaves
  // two slots for three entries, which is a different error.
  EXPECT_THROW(m.CopyTo(array, 6), std::out_of_range);
  EXPECT_THROW(m.CopyTo(array, 3), std::invalid_argument);
}

TEST(SerializableDictionary, ConstructorAndCopyFromTakeTheirOwnCopy) {
  std::unordered_map<std::string, std::string> source = {{"a", "x"}};
  TextMap m(source);
  // Changing the source after construction shows whether the map shares it or holds a copy.
  source["b"] = "y";
  EXPECT_EQ(m.Count(), 1u);
  // The constructor fills the live map and leaves the saved arrays absent.
  EXPECT_FALSE(m.m_keys.has_value());

  // This entry is not in the source, so it must be gone after CopyFrom, which replaces the
  // contents.
  m.Add("stale", "s");
  m.CopyFrom(source);
  EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"a", "x"}, {"b", "y"}}));
}

TEST(SerializableDictionary, TheObjectViewTreatsOtherTypesAsAbsent) {
  TextMap m = Holding({{"a", "x"}});
  auto objects = m.AsObjects();
  EXPECT_FALSE(objects.IsFixedSize());
  EXPECT_FALSE(objects.IsReadOnly());
  EXPECT_FALSE(objects.IsSynchronized());
  EXPECT_EQ(objects.SyncRoot(), &m);

  // The std::string is written out because std::any keeps the exact type given. A bare literal
  // would be stored as a const char* and would not count as a text key.
  EXPECT_EQ(std::any_cast<std::string>(objects.Item(std::string("a"))), "x");
  EXPECT_FALSE(objects.Item(std::string("missing")).has_value());
  // A key of another type answers like a missing one, with an empty std::any, and does not throw.
  EXPECT_FALSE(objects.Item(42).has_value());
  EXPECT_TRUE(objects.Contains(std::string("a")));
  EXPECT_FALSE(objects.Contains(42));
  objects.Remove(42);
  EXPECT_EQ(objects.Count(), 1u);

  // Reading and removing tolerate foreign types, but adding does not: a wrong key type, a wrong
  // value type, an empty key and a key already present are each refused.
  EXPECT_THROW(objects.Add(42, std::string("v")), std::invalid_argument);
  EXPECT_THROW(objects.Add(std::string("b"), 42), std::invalid_argument);
  EXPECT_THROW(objects.Add(std::any{}, std::string("v")), std::invalid_argument);
  EXPECT_THROW(objects.Add(std::string("a"), std::string("again")), std::invalid_argument);
  objects.Add(std::string("b"), std::string("y"));
  objects.Item(std::string("a"), std::string("replaced"));
  // Writes through the view reach the map itself, since the view holds no entries of its own.
  EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"a", "replaced"}, {"b", "y"}}));

  EXPECT_EQ(objects.Keys().size(), 2u);
  EXPECT_EQ(objects.Values().size(), 2u);
  EXPECT_EQ(objects.Entries().size(), 2u);
  std::vector<std::any> array(3);
  objects.CopyTo(array, 1);
  EXPECT_FALSE(array[0].has_value());
  // Each copied element is a whole key and value pair inside a std::any, not a key alone.
  const auto first = std::any_cast<TextMap::KeyValuePair>(array[1]);
  EXPECT_EQ(m[first.first], first.second);

  objects.Remove(std::string("a"));
  EXPECT_FALSE(m.ContainsKey("a"));
}

// ---- Values saved wrapped -------------------------------------------------------------------------

struct Box : SerializableDictionary<>::Storage<int> {};

// The live map holds plain ints, while the saved array holds Box elements that carry the int in
// their data member. The using lines open the saved arrays to the test.
class BoxedMap : public SerializableDictionary<std::string, int, Box> {
 public:
  using SerializableDictionaryBase<std::string, int, Box>::m_keys;
  using SerializableDictionaryBase<std::string, int, Box>::m_values;
};

TEST(SerializableDictionary, WrappedValuesAreSavedInTheirStorage) {
  BoxedMap m;
  m.Add("one", 1);
  m.Add("two", 2);
  m.StoreToArrays();
  ASSERT_TRUE(m.m_keys && m.m_values);
  ASSERT_EQ(m.m_values->size(), 2u);
  // The saved side is read through data and the live side directly, so this checks the wrapping of
  // each entry.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ((*m.m_values)[i].data, m[(*m.m_keys)[i]]);

  BoxedMap loaded;
  loaded.m_keys = Strings{"three"};
  // One default Box, filled in on the next line, to match the single key. Unequal lengths would
  // make the load refuse the arrays.
  loaded.m_values = std::vector<Box>(1);
  (*loaded.m_values)[0].data = 3;
  loaded.LoadFromArrays();
  EXPECT_EQ(loaded["three"], 3);
  EXPECT_FALSE(loaded.m_values.has_value());
}

// ---- The scene-file form ------------------------------------------------------------------------

TEST(SerializableDictionary, SceneFieldFormIsTheSavedArrays) {
  TextMap m;
  TestLoadContext load;
  m.LoadField(nlohmann::json::parse(R"({ "keys": ["a", "b", "a"], "values": ["x", "y", "z"] })"), load);
  // Text values need no second step, so the map is complete as soon as LoadField returns.
  EXPECT_TRUE(load.deferred.empty());
  EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"a", "z"}, {"b", "y"}}));
  EXPECT_FALSE(m.m_keys.has_value());

  TestSaveContext save;
  // The duplicate "a" was merged on loading, so the saved form has two keys where the input had
  // three.
  const auto saved = m.SaveField(save);
  ASSERT_EQ(saved["keys"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(m[saved["keys"][i].get<std::string>()], saved["values"][i].get<std::string>());

  // Null is a map without saved arrays: it keeps what it holds.
  m.LoadField(nullptr, load);
  EXPECT_EQ(m.Count(), 2u);
}

TEST(SerializableDictionary, SceneFieldErrorsNameTheProblem) {
  struct Case {
    const char* name;
    const char* json;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"not an object", R"(["a"])", "expected an object"},
      {"misspelt key", R"({ "keys": [], "valus": [] })", "unknown key 'valus'"},
      {"keys not an array", R"({ "keys": "a", "values": [] })", "\"keys\""},
      {"a value of another type", R"({ "keys": ["a"], "values": [3] })", "\"values\": element 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry put in first shows that a failed load leaves the map untouched, even when the
    // error lies in the values and the keys were fine.
    TextMap m = Holding({{"kept", "k"}});
    TestLoadContext load;
    try {
      // Every input is valid JSON, so the error comes from LoadField's own checks and not from the
      // parser.
      m.LoadField(nlohmann::json::parse(c.json), load);
      ADD_FAILURE() << "no exception";
    } catch (const engine::FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(Sorted(m), (std::map<std::string, std::string>{{"kept", "k"}}));
  }
}

// ---- The manager's clip lookups ----------------------------------------------------------------

TEST_F(TonwickFixture, ClipLookupsGiveTheClipOrLogAndGiveNone) {
  const auto theme = MakeClip("theme", 0.5);
  manager->sfxClips.Add("iconclick", clip);
  manager->musicClips.Add("theme", theme);
  EXPECT_EQ(Tonwick::GetSFXClip("iconclick"), clip);
  EXPECT_EQ(Tonwick::GetMusicClip("theme"), theme);
  // Successful lookups stay silent. This has to be checked before the misses below put their lines
  // into the log.
  EXPECT_FALSE(engine::Log::Contains("Tonwick:"));

  // The manager's lookup is as case-sensitive as the map's, and a miss gives a null clip with a
  // log line naming the key and the library.
  EXPECT_EQ(Tonwick::GetSFXClip("IconClick"), nullptr);
  EXPECT_TRUE(engine::Log::Contains("Tonwick: no clip named \"IconClick\" in sfxClips"));
  EXPECT_EQ(Tonwick::GetMusicClip("iconclick"), nullptr);  // the libraries are separate
  EXPECT_TRUE(engine::Log::Contains("Tonwick: no clip named \"iconclick\" in musicClips"));

  // A caller that plays what it found gets a rejected play, not a crash.
  EXPECT_EQ(Tonwick::PlaySFX(Tonwick::GetSFXClip("missing")), 0);
  // Id 0 marks the rejected play, and no sound object may be left behind for it.
  EXPECT_TRUE(manager->sfxObjects.empty());
}

}  // namespace
}  // namespace sound_test
