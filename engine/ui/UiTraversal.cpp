// Walking the canvases in drawing order.
#include "engine/ui/UiTraversal.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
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

void Emit(SceneObject& object, UiNode node, std::vector<UiNode>& out) {
  ApplyGroups(object, node);
  node.object = &object;
  out.push_back(node);
  const UiNode down = ForChildren(object, node);
  for (const auto& child : object.children()) {
    if (!child->activeSelf()) continue;
    // A disabled canvas hides its subtree; one that sorts on its own is drawn in its own turn.
    if (const auto* canvas = child->GetComponent<Canvas>(); canvas && (!canvas->enabled() || canvas->overrideSorting))
      continue;
    Emit(*child, down, out);
  }
}

void FindSortingCanvases(SceneObject& object, bool underCanvas, std::vector<Canvas*>& out) {
  if (!object.activeSelf() || object.destroyed()) return;
  auto* canvas = object.GetComponent<Canvas>();
  if (canvas) {
    if (!canvas->enabled()) return;
    if (!underCanvas || canvas->overrideSorting) out.push_back(canvas);
  }
  for (const auto& child : object.children()) FindSortingCanvases(*child, underCanvas || canvas, out);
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
  std::vector<Canvas*> canvases;
  for (const auto* roots : {&engine->roots(), &engine->keptRoots()})
    for (const auto& root : *roots) FindSortingCanvases(*root, false, canvases);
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
