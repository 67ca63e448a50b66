// Layout along one axis and across the other, shared by both group directions.
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/LayoutSettingFields.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Picks a component by axis number, 0 for x and anything else for y, so the code below can handle
// both directions; this overload returns a reference, so it can be assigned to.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

void LayoutGroup::OnAttach() {
  auto* self = gameObject();
  // The first group attached stays in group_, and groups_ counts them, so LayoutPass scans the
  // components only when there are several. A RectTransform attached later counts the groups
  // already present itself.
  if (auto* rt = self->rectTransform()) {
    if (!rt->group_) rt->group_ = this;
    ++rt->groups_;
  }
  // Needed without a RectTransform too: the object then holds no marks, but enabled groups
  // directly above it must still run again.
  LayoutPass::MarkResized(*self);
}

void LayoutGroup::OnEnable() { LayoutPass::MarkResized(*gameObject()); }
void LayoutGroup::OnDisable() { LayoutPass::MarkResized(*gameObject()); }

// Recurses through nested groups: a group's PreferredSize gathers its Children, which come back
// here for their own preferred sizes.
Vector2 LayoutGroup::PreferredSizeOf(const SceneObject& object) {
  if (const auto* g = LayoutPass::EnabledGroup(object)) return g->PreferredSize();
  const Rect r = RectTransform::RectOf(object);
  return {r.width, r.height};
}

std::vector<LayoutGroup::Child> LayoutGroup::Children() const {
  std::vector<Child> out;
  if (!gameObject()) return out;
  for (const auto& child : gameObject()->children()) {
    if (!child->activeSelf()) continue;
    auto* rt = child->rectTransform();
    if (!rt) continue;
    const Vector2 current = rt->size();
    const Vector2 preferred = PreferredSizeOf(*child);
    out.push_back({rt, {childControlWidth ? preferred.x : current.x, childControlHeight ? preferred.y : current.y}});
  }
  return out;
}

Vector2 LayoutGroup::PreferredSize() const {
  const auto children = Children();
  Vector2 out{static_cast<float>(padding->horizontal()), static_cast<float>(padding->vertical())};
  const int cross = 1 - axis_;
  float along = 0, across = 0;
  for (const auto& c : children) {
    along += At(c.size, axis_);
    across = std::max(across, At(c.size, cross));
  }
  // The empty check matters because size() is unsigned, so subtracting 1 from zero would wrap.
  // Along x, paddings of 10 and 10, children 50 and 30 wide and spacing 5 give 20 + 80 + 5 = 105.
  if (!children.empty()) along += spacing * static_cast<float>(children.size() - 1);
  At(out, axis_) += along;
  At(out, cross) += across;
  return out;
}

void LayoutGroup::SetLayout() {
  if (!gameObject()) return;
  // Sizes are taken before any anchor is rewritten, so an uncontrolled stretched child keeps the
  // size it had.
  auto children = Children();
  if (children.empty()) return;
  const Rect own = RectTransform::RectOf(*gameObject());
  const Vector2 ownSize{own.width, own.height};
  const Vector2 padStart{static_cast<float>(padding->left), static_cast<float>(padding->top)};
  const Vector2 padTotal{static_cast<float>(padding->horizontal()), static_cast<float>(padding->vertical())};
  const Vector2 align = AlignmentFraction(childAlignment);
  const bool control[2] = {childControlWidth, childControlHeight};
  const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  const auto n = static_cast<float>(children.size());

  std::vector<Vector2> start(children.size()), size(children.size());
  for (int axis = 0; axis < 2; ++axis) {
    const float available = At(ownSize, axis) - At(padTotal, axis);
    if (axis == axis_) {
      float sum = spacing * (n - 1);
      for (const auto& c : children) sum += At(c.size, axis);
      // Forced expansion shares the space left over; a controlled child grows into its share,
      // an uncontrolled one sits in it by the alignment.
      const float extra = expand[axis] ? std::max(0.0f, available - sum) / n : 0.0f;
      // With 200 available, children of 50 and 30 and spacing 10, sum is 90; expansion gives each
      // child 55 and leaves nothing to align. When children overflow, extra is 0 and the negative
      // remainder, scaled by the alignment, shifts the start back.
      float pos = At(padStart, axis) + (available - sum - extra * n) * At(align, axis);
      for (std::size_t i = 0; i < children.size(); ++i) {
        const float natural = At(children[i].size, axis);
        const float slot = natural + extra;
        At(size[i], axis) = control[axis] ? slot : natural;
        At(start[i], axis) = pos + (slot - At(size[i], axis)) * At(align, axis);
        pos += slot + spacing;
      }
    } else {
      for (std::size_t i = 0; i < children.size(); ++i) {
        float s = At(children[i].size, axis);
        // Stretches to the available space but never shrinks, so a child preferring more
        // overflows.
        if (control[axis] && expand[axis]) s = std::max(s, available);
        At(size[i], axis) = s;
        At(start[i], axis) = At(padStart, axis) + (available - s) * At(align, axis);
      }
    }
  }

  for (std::size_t i = 0; i < children.size(); ++i) {
    auto& rt = *children[i].rect;
    // Coinciding anchors make the anchor box empty, so sizeDelta becomes the size itself.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.sizeDelta = size[i];
    // The position locates the pivot, not the corner: start 10, width 40 and pivot 0.5 give 30,
    // and RectIn subtracts 20 to return to 10.
    rt.anchoredPosition = {start[i].x + size[i].x * rt.pivot.x, start[i].y + size[i].y * rt.pivot.y};
  }
}

void LayoutGroup::Describe(TypeBuilder<LayoutGroup>& type) {
  type.Field("padding", &LayoutGroup::padding)
      .Field("spacing", &LayoutGroup::spacing)
      .Field("childAlignment", &LayoutGroup::childAlignment)
      .Field("childControlWidth", &LayoutGroup::childControlWidth)
      .Field("childControlHeight", &LayoutGroup::childControlHeight)
      .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
      .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
}

}  // namespace engine
