// Walking the canvases in drawing order.
#include "engine/ui/UiTraversal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

template <class T>
bool HasEnabled(const SceneObject& object) {
  for (const auto& c : object.components())
    if (const auto* t = dynamic_cast<const T*>(c.get()); t && t->enabled()) return true;
  return false;
}

// Adds the settings `object` itself contributes to what its parent passed down.
void ApplyGroups(const SceneObject& object, UiNode& node) {
  for (const auto& c : object.components())
    if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled()) {
      node.alpha *= g->alpha;
      node.interactable = node.interactable && g->interactable;
      node.blocksRaycasts = node.blocksRaycasts && g->blocksRaycasts;
    }
}

// What the children of `object` inherit on top of `node`: its mask's clip.
UiNode ForChildren(const SceneObject& object, UiNode node) {
  if (HasEnabled<RectMask>(object)) {
    const Rect r = RectTransform::RectOf(object);
    node.clip = node.hasClip ? Intersect(node.clip, r) : r;
    node.hasClip = true;
  }
  return node;
}

// The settings passed down to `object` from all of its ancestors.
UiNode Inherited(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  for (const auto* p = object.parent(); p; p = p->parent()) chain.push_back(p);
  UiNode node;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ApplyGroups(**it, node);
    node = ForChildren(**it, node);
  }
  return node;
}

// True when nothing of a box placed at `origin` can meet `clip`. The boxes are computed relative to
// their objects and the rects from the screen, so the two may differ by rounding: the test leaves
// a margin that grows with the coordinates, and whatever it keeps is tested exactly afterwards.
float CullMargin(Vector2 origin, const Rect& clip) {
  const float scale =
      std::max({std::abs(origin.x), std::abs(origin.y), std::abs(clip.x), std::abs(clip.y), clip.width, clip.height});
  return 1.0f + scale * 1e-4f;
}

bool ClippedAway(const RectTransform::Bounds& b, Vector2 origin, const Rect& clip) {
  const float margin = CullMargin(origin, clip);
  return origin.x + b.x1 < clip.x - margin || origin.x + b.x0 > clip.x + clip.width + margin ||
         origin.y + b.y1 < clip.y - margin || origin.y + b.y0 > clip.y + clip.height + margin;
}

void Emit(SceneObject& object, UiNode node, std::vector<UiNode>& out);

void EmitChild(SceneObject& child, const UiNode& down, std::vector<UiNode>& out) {
  if (!child.activeSelf()) return;
  // A disabled canvas hides its subtree; one that sorts on its own is drawn in its own turn.
  if (const auto* canvas = child.GetComponent<Canvas>(); canvas && (!canvas->enabled() || canvas->overrideSorting))
    return;
  Emit(child, down, out);
}

// Under a clip, a child whose whole subtree lies outside it is drawn nowhere and hit nowhere, so it
// is left out without a visit. Many children sorted from top to bottom (the rows of a scrolled
// list) are searched for the first one that reaches the clip.
void EmitClippedChildren(SceneObject& object, const UiNode& down, std::vector<UiNode>& out) {
  const Rect own = RectTransform::RectOf(object);
  const Vector2 origin{own.x, own.y};
  const auto* rt = object.rectTransform();
  if (rt && object.children().size() >= RectTransform::kIndexedChildren) {
    const auto& index = rt->childIndex();
    const float margin = CullMargin(origin, down.clip);
    auto first = index.children.begin();
    if (index.sortedY) {
      const float top = down.clip.y - margin - origin.y;
      first = std::lower_bound(index.children.begin(), index.children.end(), top,
                               [](const RectTransform::ChildBounds& c, float y) { return c.bounds.y1 < y; });
    }
    for (auto it = first; it != index.children.end(); ++it) {
      if (ClippedAway(it->bounds, origin, down.clip)) {
        if (index.sortedY && origin.y + it->bounds.y0 > down.clip.y + down.clip.height + margin) break;
        continue;
      }
      EmitChild(*it->child, down, out);
    }
    return;
  }
  const Vector2 size{own.width, own.height};
  for (const auto& child : object.children()) {
    if (!child->activeSelf()) continue;
    if (ClippedAway(RectTransform::ChildBoundsIn(*child, size), origin, down.clip)) continue;
    EmitChild(*child, down, out);
  }
}

void Emit(SceneObject& object, UiNode node, std::vector<UiNode>& out) {
  ApplyGroups(object, node);
  node.object = &object;
  out.push_back(node);
  const UiNode down = ForChildren(object, node);
  if (down.hasClip) {
    EmitClippedChildren(object, down, out);
    return;
  }
  for (const auto& child : object.children()) EmitChild(*child, down, out);
}

// The canvases drawn in their own turn: enabled, on an object whose ancestors are all active and
// carry no disabled canvas, and either with no canvas above them or sorting on their own. (Only an
// object's first canvas counts.)
std::vector<Canvas*> SortingCanvases() {
  std::vector<Canvas*> out;
  for (auto* canvas : Canvas::All()) {
    const SceneObject* object = canvas->gameObject();
    if (!object || !canvas->enabled() || object->GetComponent<Canvas>() != canvas) continue;
    bool drawn = true, underCanvas = false;
    for (const SceneObject* o = object; o && drawn; o = o->parent()) {
      if (!o->activeSelf() || o->destroyed()) drawn = false;
      else if (o == object) continue;
      else if (const auto* above = o->GetComponent<Canvas>()) {
        if (!above->enabled()) drawn = false;
        underCanvas = true;
      }
    }
    if (drawn && (!underCanvas || canvas->overrideSorting)) out.push_back(canvas);
  }
  return out;
}

}  // namespace

bool UiNode::ClipsAway(const Rect& r) const {
  if (!hasClip) return false;
  return r.x >= clip.x + clip.width || r.x + r.width <= clip.x || r.y >= clip.y + clip.height ||
         r.y + r.height <= clip.y;
}

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::vector<UiNode> CollectUiNodes() {
  std::vector<UiNode> out;
  auto* engine = Service<Engine>();
  if (!engine) return out;
  RectTransform::CheckScreen();
  std::vector<Canvas*> canvases = SortingCanvases();
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationIndex() < b->creationIndex();
  });
  for (auto* canvas : canvases) Emit(*canvas->gameObject(), Inherited(*canvas->gameObject()), out);
  return out;
}

UiNode UiNodeFor(SceneObject& object) {
  UiNode node = Inherited(object);
  ApplyGroups(object, node);
  node.object = &object;
  return node;
}

bool TakesPointer(const SceneObject& object) {
  for (const auto& c : object.components())
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget && g->isActiveAndEnabled())
      return true;
  return false;
}

bool IsInDrawnCanvas(const SceneObject& object) {
  bool found = false;
  for (const auto* o = &object; o; o = o->parent())
    if (const auto* canvas = o->GetComponent<Canvas>()) {
      if (!canvas->enabled()) return false;
      found = true;
    }
  return found;
}

}  // namespace engine
