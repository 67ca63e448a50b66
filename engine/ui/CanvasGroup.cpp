// Combining canvas groups up the hierarchy.
#include "engine/ui/CanvasGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
namespace {

// Folds the settings of the CanvasGroups on an object and its ancestors into one value. A single
// walk from the object up to the root visits the enabled groups, and the three queries start from
// a neutral value, 1 or true, which is also the answer when no group is found.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
  for (const auto* o = &object; o; o = o->parent())
    for (const auto& c : o->components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled()) visit(*g);
}

}  // namespace

float CanvasGroup::AlphaAt(const SceneObject& object) {
  float alpha = 1.0f;
  // Nested groups at 0.5 and 0.5 give 0.25; the product is not clamped.
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha; });
  return alpha;
}

bool CanvasGroup::InteractableAt(const SceneObject& object) {
  bool all = true;
  // One false anywhere decides; a nested group cannot switch input back on.
  ForEachGroup(object, [&](const CanvasGroup& g) { all = all && g.interactable; });
  return all;
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& object) {
  bool all = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { all = all && g.blocksRaycasts; });
  return all;
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& type) {
  type.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace engine
