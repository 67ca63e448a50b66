// Copies of the default board's live objects, made field by field, against the copies their saved
// text loads into: for each component type on the board the first and the last object that has
// it, the built grid included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "support/AppFixture.h"

namespace {

using engine::SceneObject;

class BoardCopyTest : public AppFixture {};

// For each registered type, the first and the last object (depth first in scene order, inactive
// ones too) that has one.
std::map<std::string, std::pair<SceneObject*, SceneObject*>> ObjectsPerType() {
  std::map<std::string, std::pair<SceneObject*, SceneObject*>> found;
  std::vector<SceneObject*> pending;
  const auto* engine = engine::Service<engine::Engine>();
  for (auto it = engine->keptRoots().rbegin(); it != engine->keptRoots().rend(); ++it) pending.push_back(it->get());
  for (auto it = engine->roots().rbegin(); it != engine->roots().rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    auto* object = pending.back();
    pending.pop_back();
    for (const auto& c : object->components())
      if (const auto* info = engine::TypeRegistry::Global().Of(*c)) {
        auto& [first, last] = found.try_emplace(info->name, object, object).first->second;
        last = object;
      }
    for (auto it = object->children().rbegin(); it != object->children().rend(); ++it) pending.push_back(it->get());
  }
  return found;
}

// What a copy comes to: its saved form, or the error that stopped it (a copy of a tree whose
// references lead into one of two siblings of one name fails either way).
template <class Make>
std::string Outcome(Make make) {
  try {
    auto* copy = make();
    auto saved = engine::SaveObject(*copy).dump();
    engine::Destroy(copy);
    return saved;
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST_F(BoardCopyTest, EveryComponentTypeOfTheBoardCopiesAsItsSavedTextLoads) {
  Start("soundboard");
  Seconds(0.3);  // the grid is built
  const auto objects = ObjectsPerType();
  for (const char* type : {"RectTransform", "Image", "Text", "Button", "ButtonSoundEffect", "HorizontalLayoutGroup",
                           "PanelIcons", "Tonwick"})
    EXPECT_TRUE(objects.contains(type)) << type;
  for (const auto& [type, firstAndLast] : objects) {
    for (auto* object : {firstAndLast.first, firstAndLast.second}) {
      SCOPED_TRACE(type + " on '" + object->path() + "'");
      const auto direct = Outcome([&] { return engine::Instantiate(*object, object->parent()); });
      const auto viaText = Outcome([&] { return engine::Instantiate(engine::Snapshot(*object), object->parent()); });
      EXPECT_EQ(direct, viaText);
    }
  }
}

}  // namespace
