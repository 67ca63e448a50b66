// What the UI hands to a renderer each frame: one item per enabled graphic of every visible
// object, bottom first, with its layout rect, the 2D transform from layout space to the screen
// (rotation and scale of the object and its ancestors about their pivots), the inherited alpha
// and the clip rect. The renderer is not owned by the UI system. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Graphic;
class SceneObject;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty, in layout units (y down).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This transform after `o` (o first, then this).
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  friend bool operator==(const Affine2&, const Affine2&) = default;
};

struct UiDrawItem {
  const SceneObject* object = nullptr;
  const Graphic* graphic = nullptr;  // an Image or a Text
  Rect rect;                         // before the transform
  Affine2 transform;
  float alpha = 1.0f;  // canvas groups; the graphic's colour alpha comes on top
  bool hasClip = false;
  Rect clip;  // in layout space (masks ignore rotation), when hasClip
};

class UiRenderer {
 public:
  virtual ~UiRenderer() = default;
  virtual void Draw(const std::vector<UiDrawItem>& items) = 0;
  // Told ahead what a later frame will draw (UiSystem::PrepareToDraw): a renderer may make its
  // pictures and texts now, so that the frame that shows them only places them. Nothing is drawn.
  virtual void Prepare(const std::vector<UiDrawItem>& /*items*/) {}
};

}  // namespace engine
