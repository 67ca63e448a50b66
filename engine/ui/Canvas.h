// A surface the UI draws on. A root canvas (no canvas above it) covers the screen; root canvases,
// and nested ones with overrideSorting, are drawn in sortingOrder, ties in creation order; inside
// a canvas objects draw depth first in hierarchy order (later on top). A disabled canvas draws
// nothing of its subtree. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class Canvas : public Behaviour {
 public:
  Canvas();
  ~Canvas() override;

  int sortingOrder = 0;
  bool overrideSorting = false;

  // Increases with every canvas made: the tie-break of equal sorting orders.
  std::uint64_t creationIndex() const { return creationIndex_; }
  // True for a canvas with no canvas above it, or one that sorts on its own.
  bool isSortingRoot() const;

  // The object carries a canvas and no ancestor does.
  static bool IsRootCanvas(const SceneObject& object);
  // The nearest canvas on the object or an ancestor, or null.
  static Canvas* FindCanvas(const SceneObject& object);
  // Every canvas on an object of the current context, in no particular order.
  static const std::vector<Canvas*>& All();

  static void Describe(TypeBuilder<Canvas>& type);

 protected:
  // A new canvas can make its object a root canvas, which covers the screen, and its
  // descendants no longer root canvases: every rect below it may move.
  void OnAttach() override;

 private:
  std::uint64_t creationIndex_;
  bool listed_ = false;
};

}  // namespace engine
