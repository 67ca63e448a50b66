// The rect rule (anchor box in the parent, size from sizeDelta, placed by the pivot), the rect and
// bounds caches and what a change drops of them.
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutPass.h"

namespace engine {

// A RectVector reads and writes as a Vector2 in scene files.
template <>
struct FieldTraits<RectVector> {
  static const char* Name() { return FieldTraits<Vector2>::Name(); }
  static void Load(const nlohmann::json& j, RectVector& v, LoadContext& ctx) {
    Vector2 value = v;
    FieldTraits<Vector2>::Load(j, value, ctx);
    v = value;
  }
  static nlohmann::json Save(const RectVector& v, SaveContext& ctx) { return FieldTraits<Vector2>::Save(v, ctx); }
};

namespace {

// Every cached rect is valid while its stamp equals this; any change that can move a rect moves it
// on. One counter for all contexts: a change in one only costs the others a recomputation.
std::uint64_t gRectEpoch = 1;
int gScreenWidth = -1, gScreenHeight = -1;

void DropAllRects() { ++gRectEpoch; }

constexpr float kInfinity = std::numeric_limits<float>::infinity();

RectTransform::Bounds Union(const RectTransform::Bounds& a, const RectTransform::Bounds& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

Rect RectTransform::ScreenRect() {
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

bool RectTransform::CheckScreen() {
  const int w = Screen::width(), h = Screen::height();
  if (w == gScreenWidth && h == gScreenHeight) return false;
  gScreenWidth = w;
  gScreenHeight = h;
  DropAllRects();
  if (auto* engine = Service<Engine>())
    for (const auto* roots : {&engine->roots(), &engine->keptRoots()})
      for (const auto& root : *roots) HierarchyChanged(*root);
  return true;
}

Rect RectTransform::ParentRectFor(const SceneObject* object) {
  if (!object) return ScreenRect();
  return RectOf(*object);
}

Rect RectTransform::RectOf(const SceneObject& object) {
  for (const auto* o = &object; o; o = o->parent())
    if (const auto* rt = o->rectTransform()) return rt->worldRect();
  return ScreenRect();
}

Rect RectTransform::AnchorBox(const Rect& p) const {
  const float x0 = p.x + anchorMin.x * p.width, y0 = p.y + anchorMin.y * p.height;
  const float x1 = p.x + anchorMax.x * p.width, y1 = p.y + anchorMax.y * p.height;
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectTransform::RectIn(const Rect& parent) const {
  const Rect box = AnchorBox(parent);
  const float w = box.width + sizeDelta.x, h = box.height + sizeDelta.y;
  const float px = box.x + box.width * pivot.x + anchoredPosition.x;
  const float py = box.y + box.height * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

// The RectTransforms above whose caches are stale are brought up to date from the top down, so
// that a deep object costs no recursion.
void RectTransform::Validate() const {
  if (rectStamp_ == gRectEpoch) return;
  // Kept between calls: Compute reads the rect above without coming back here.
  static std::vector<const RectTransform*> stale;
  stale.clear();
  stale.push_back(this);
  for (const auto* p = gameObject() ? gameObject()->parent() : nullptr; p; p = p->parent())
    if (const auto* rt = p->rectTransform()) {
      if (rt->rectStamp_ == gRectEpoch) break;
      stale.push_back(rt);
    }
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) (*it)->Compute();
}

// The nearest RectTransform above is up to date when this runs.
void RectTransform::Compute() const {
  rectStamp_ = gRectEpoch;
  const SceneObject* self = gameObject();
  if (!self) {
    canvasAbove_ = false;
    rect_ = {0, 0, sizeDelta.x, sizeDelta.y};
    return;
  }
  const RectTransform* up = nullptr;
  bool canvasAbove = false;
  for (const auto* p = self->parent(); p; p = p->parent()) {
    if ((up = p->rectTransform())) {
      canvasAbove = canvasAbove || up->hasCanvas_ || up->canvasAbove_;
      break;
    }
    if (p->GetComponent<Canvas>()) canvasAbove = true;
  }
  canvasAbove_ = canvasAbove;
  // A root canvas covers the screen.
  if (hasCanvas_ && !canvasAbove) {
    rect_ = ScreenRect();
    return;
  }
  rect_ = RectIn(up ? up->rect_ : ScreenRect());
}

Rect RectTransform::worldRect() const {
  Validate();
  return rect_;
}

Vector2 RectTransform::size() const {
  const Rect r = worldRect();
  return {r.width, r.height};
}

Vector2 RectTransform::SizeDeltaFor(Vector2 size) const {
  const SceneObject* self = gameObject();
  const Rect box = AnchorBox(ParentRectFor(self ? self->parent() : nullptr));
  return {size.x - box.width, size.y - box.height};
}

void RectTransform::SetSize(Vector2 size) { sizeDelta = SizeDeltaFor(size); }

// ---- Changes ---------------------------------------------------------------------------------

void RectTransform::FieldChanged(RectChange change) {
  DropAllRects();
  auto* self = gameObject();
  if (!self) return;
  if (change == RectChange::Position) {
    // The rect moved: its own bounds stay, those above it change.
    DropBoundsFrom(self->parent());
    LayoutPass::MarkMoved(*self);
    return;
  }
  DropBoundsFrom(self);
  LayoutPass::MarkResized(*self);
  ResizeChildrenOf(*self, true, true);
}

void RectTransform::ParentResized(bool width, bool height) {
  const bool w = width && anchorMin.x != anchorMax.x, h = height && anchorMin.y != anchorMax.y;
  if (!w && !h) return;
  auto* self = gameObject();
  DropBoundsFrom(self);
  LayoutPass::MarkResized(*self);
  ResizeChildrenOf(*self, w, h);
}

// Objects without a RectTransform lay their children out in the rect above them: the change
// passes through them.
void RectTransform::ResizeChildrenOf(const SceneObject& object, bool width, bool height) {
  for (const auto& child : object.children()) {
    if (auto* rt = child->rectTransform()) rt->ParentResized(width, height);
    else ResizeChildrenOf(*child, width, height);
  }
}

// An invalid box has invalid boxes above it (a box is computed from those below), so the walk
// stops at the first one already dropped.
void RectTransform::DropBoundsFrom(const SceneObject* object) {
  for (const auto* o = object; o; o = o->parent())
    if (const auto* rt = o->rectTransform()) {
      if (!rt->boundsValid_) return;
      rt->boundsValid_ = false;
      rt->index_.children.clear();
      rt->index_.sortedY = false;
    }
}

void RectTransform::HierarchyChanged(SceneObject& object) {
  DropAllRects();
  DropBoundsFrom(object.parent());
  auto drop = [](SceneObject& o) {
    if (auto* rt = o.rectTransform()) {
      rt->boundsValid_ = false;
      rt->index_.children.clear();
      rt->index_.sortedY = false;
    }
    LayoutPass::Mark(o);
  };
  drop(object);
  if (!object.children().empty()) {
    std::vector<SceneObject*> pending;
    for (const auto& child : object.children()) pending.push_back(child.get());
    while (!pending.empty()) {
      SceneObject* o = pending.back();
      pending.pop_back();
      drop(*o);
      for (const auto& child : o->children()) pending.push_back(child.get());
    }
  }
  if (object.parent()) LayoutPass::MarkChildrenChanged(*object.parent());
}

void RectTransform::OnAttach() {
  auto* self = gameObject();
  if (self->rectTransform_) return;
  self->rectTransform_ = this;
  hasCanvas_ = self->GetComponent<Canvas>() != nullptr;
  for (const auto& c : self->components()) {
    if (auto* group = dynamic_cast<LayoutGroup*>(c.get())) {
      if (!group_) group_ = group;
      ++groups_;
    }
    if (dynamic_cast<ContentSizeFitter*>(c.get())) ++fitters_;
  }
  // The object's children now lay out in this rect, and its parent's group has a new child.
  HierarchyChanged(*self);
}

void RectTransform::OnParentChanged() {
  if (gameObject()->rectTransform() != this) return;
  DropAllRects();
  // Every RectTransform of the moved subtree is told; each marks its own object.
  boundsValid_ = false;
  index_.children.clear();
  index_.sortedY = false;
  LayoutPass::Mark(*gameObject());
}

void RectTransform::OnChildrenChanged() {
  if (gameObject()->rectTransform() != this) return;
  DropBoundsFrom(gameObject());
  LayoutPass::MarkChildrenChanged(*gameObject());
}

// A shown object is laid out again, with the group that places it; a hidden one leaves its
// parent's group with one child fewer.
void RectTransform::OnEnable() {
  if (gameObject()->rectTransform() != this) return;
  LayoutPass::MarkResized(*gameObject());
}

void RectTransform::OnDisable() {
  if (gameObject()->rectTransform() != this) return;
  if (auto* parent = gameObject()->parent()) LayoutPass::MarkChildrenChanged(*parent);
}

// ---- Subtree bounds --------------------------------------------------------------------------

RectTransform::Bounds RectTransform::ChildBoundsIn(const SceneObject& child, Vector2 parentSize) {
  const Rect parent{0, 0, parentSize.x, parentSize.y};
  if (const auto* rt = child.rectTransform()) {
    rt->Validate();
    // A root canvas below covers the screen wherever this object is: no box holds it.
    if (rt->hasCanvas_ && !rt->canvasAbove_) return {-kInfinity, -kInfinity, kInfinity, kInfinity};
    const Rect r = rt->RectIn(parent);
    const Bounds& sub = rt->SubtreeBounds();
    return {r.x + sub.x0, r.y + sub.y0, r.x + sub.x1, r.y + sub.y1};
  }
  // Without a RectTransform the child has the parent's rect, and so do its children's parents.
  Bounds out{0, 0, parentSize.x, parentSize.y};
  for (const auto& grandchild : child.children()) out = Union(out, ChildBoundsIn(*grandchild, parentSize));
  return out;
}

void RectTransform::ComputeBounds() const {
  const Rect own = worldRect();
  const Vector2 size{own.width, own.height};
  Bounds out{0, 0, own.width, own.height};
  index_.children.clear();
  index_.sortedY = false;
  const auto* self = gameObject();
  if (!self) {
    bounds_ = out;
    boundsValid_ = true;
    return;
  }
  const auto& children = self->children();
  const bool indexed = children.size() >= kIndexedChildren;
  bool sorted = indexed;
  for (const auto& child : children) {
    const Bounds b = ChildBoundsIn(*child, size);
    out = Union(out, b);
    if (!indexed) continue;
    if (!index_.children.empty()) {
      const Bounds& last = index_.children.back().bounds;
      sorted = sorted && b.y0 >= last.y0 && b.y1 >= last.y1;
    }
    index_.children.push_back({child.get(), b});
  }
  index_.sortedY = sorted;
  bounds_ = out;
  boundsValid_ = true;
}

const RectTransform::Bounds& RectTransform::SubtreeBounds() const {
  if (!boundsValid_) ComputeBounds();
  return bounds_;
}

const RectTransform::ChildIndex& RectTransform::childIndex() const {
  if (!boundsValid_) ComputeBounds();
  return index_;
}

void RectTransform::Describe(TypeBuilder<RectTransform>& type) {
  type.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace engine
