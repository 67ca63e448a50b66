// The UI scene in drawing order: root canvases (and nested ones that sort on their own) by
// sortingOrder then creation order, each depth first, with what every object inherits (canvas-group
// alpha and flags, the clip of its RectMask ancestors). Main thread only; the nodes point into the
// live scene and are valid until the hierarchy changes.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

struct UiNode {
  SceneObject* object = nullptr;
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
  bool hasClip = false;
  Rect clip;  // the intersection of every enabled RectMask ancestor's rect, when hasClip

  bool ClipContains(Vector2 p) const { return !hasClip || clip.Contains(p); }
  // True when the clip leaves nothing of `rect`.
  bool ClipsAway(const Rect& rect) const;
};

// The nodes of the current engine's scene, bottom first.
std::vector<UiNode> CollectUiNodes();
// The node `object` would have: its inherited settings, whether or not it is drawn.
UiNode UiNodeFor(SceneObject& object);
// The object carries an enabled graphic that is a raycast target: it takes the pointer where its
// node blocks raycasts.
bool TakesPointer(const SceneObject& object);
// Inside a canvas, and no canvas on the way up is disabled.
bool IsInDrawnCanvas(const SceneObject& object);
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace engine
