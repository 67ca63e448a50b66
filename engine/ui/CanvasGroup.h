// Settings for a whole subtree: its alpha, whether it takes input and whether it blocks the
// pointer. Nested groups multiply (alpha) or combine (both flags must hold); a disabled group has
// no effect. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  // The combined settings of every enabled group on `object` and its ancestors.
  static float AlphaAt(const SceneObject& object);
  static bool InteractableAt(const SceneObject& object);
  static bool BlocksRaycastsAt(const SceneObject& object);

  static void Describe(TypeBuilder<CanvasGroup>& type);
};

}  // namespace engine
