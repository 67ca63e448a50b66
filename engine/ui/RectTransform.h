// The layout box of a UI object: anchors in its parent's rect, a pivot, a position and a size
// delta, giving a rect in layout units (origin top-left of the screen, y down). The rect is
// computed on demand from the current fields, so it is right as soon as any field changes.
// The object's Transform rotation and scale affect drawing only. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class RectTransform : public Component {
 public:
  // (0,0) is the parent's top-left corner, (1,1) its bottom-right.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  // The point of the rect that anchoredPosition places, in the rect's own fractions.
  Vector2 pivot{0.5f, 0.5f};
  // From the anchor box's pivot point to the rect's pivot.
  Vector2 anchoredPosition{0, 0};
  // The rect's size minus the anchor box's size.
  Vector2 sizeDelta{100, 100};

  // The rect in layout units. An object with a root Canvas covers the screen whatever its fields.
  Rect worldRect() const;
  Vector2 size() const;
  // Sets sizeDelta so that the rect has `size` under the current anchors and parent.
  void SetSize(Vector2 size);
  // The rect a child of `object` lays out in: the object's rect, the rect of its nearest ancestor
  // with a RectTransform when it has none, or the screen for a root.
  static Rect ParentRectFor(const SceneObject* object);
  // The rect of `object` as UI code sees it: its RectTransform's rect, or its parent's.
  static Rect RectOf(const SceneObject& object);
  // The whole emulated screen.
  static Rect ScreenRect();

  static void Describe(TypeBuilder<RectTransform>& type);

 private:
  Rect AnchorBox(const Rect& parent) const;
};

}  // namespace engine
