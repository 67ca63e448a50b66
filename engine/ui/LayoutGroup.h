// Base of the layout groups: places the object's active children with a RectTransform one after
// the other (HorizontalLayoutGroup: left to right; VerticalLayoutGroup: top to bottom) inside the
// padding, with spacing and childAlignment; a laid-out child's anchors become (0,0)-(0,0), its
// pivot is kept, and its size is its own unless the group controls it. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/Alignment.h"
#include "engine/ui/LayoutSetting.h"
#include "engine/ui/RectOffset.h"

namespace engine {

class RectTransform;

class LayoutGroup : public Behaviour {
 public:
  // Each setting marks the group's layout when it changes.
  LayoutSetting<RectOffset> padding{this, {}};
  LayoutSetting<float> spacing{this, 0.0f};
  LayoutSetting<Alignment> childAlignment{this, Alignment::UpperLeft};
  LayoutSetting<bool> childControlWidth{this, false};
  LayoutSetting<bool> childControlHeight{this, false};
  LayoutSetting<bool> childForceExpandWidth{this, false};
  LayoutSetting<bool> childForceExpandHeight{this, false};

  // Padding plus the children (their preferred size where controlled, else their current
  // size) plus the spacing between them; across the axis, the largest child.
  float preferredWidth() const { return PreferredSize().x; }
  float preferredHeight() const { return PreferredSize().y; }
  Vector2 PreferredSize() const;

  // Positions (and, where controlled, sizes) the children in the object's current rect.
  void SetLayout();

  // The size a parent group or a fitter asks of `object`: the preferred size of its enabled
  // layout group, else its current size.
  static Vector2 PreferredSizeOf(const SceneObject& object);

  // HorizontalLayoutGroup and VerticalLayoutGroup are described by this too.
  static void Describe(TypeBuilder<LayoutGroup>& type);

 protected:
  // 0: children side by side along x; 1: stacked along y.
  explicit LayoutGroup(int axis) : axis_(axis) {}

  // Enabling, disabling or adding a group changes the layout of its object and of the groups
  // that size themselves from it.
  void OnAttach() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Child {
    RectTransform* rect;
    Vector2 size;  // the size the group starts from on both axes
  };
  std::vector<Child> Children() const;

  int axis_;
};

}  // namespace engine
