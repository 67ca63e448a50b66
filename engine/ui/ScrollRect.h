// A component that scrolls a content rect inside a viewport rect, by the wheel and by dragging,
// with a glide and an optional spring at the ends. Main thread only; the event dispatcher feeds it
// input and the UI system steps it; the rect transforms are not owned and are checked to be in the
// live scene before each use.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class RectTransform;

// Put a RectMask on the viewport to clip the content. The wheel over the viewport scrolls; a press
// anywhere inside it that moves past the dispatcher's dragThreshold drags the content with the
// pointer (and the press clicks nothing). Every scrolling axis is clamped so that no gap opens:
// content shorter than the viewport sits at its top (left). After a drag the content glides on
// (inertia) and slows by decelerationRate; with elasticity above zero a drag may pull it past an
// end, and it springs back in about that many seconds.
class ScrollRect : public Behaviour {
 public:
  ScrollRect() = default;
  ~ScrollRect() override;

  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // null: the ScrollRect's own object is the viewport
  bool vertical = true;
  bool horizontal = false;
  float scrollSensitivity = 120.0f;  // layout units per wheel notch
  bool inertia = true;
  float decelerationRate = 0.135f;  // the share of its speed a glide keeps after one second
  float elasticity = 0.0f;          // 0: the content never passes an end

  // Vertical scroll position: 0 shows the top of the content, 1 its bottom; 0 when it fits. The
  // setter clamps to 0 .. 1, stops a glide and uses the content's size from the latest layout.
  float normalizedPosition() const;
  void SetNormalizedPosition(float value);
  // The same across: 0 shows the left end, 1 the right end.
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);

  // Dragged, gliding, or springing back.
  bool IsMoving() const { return dragging_ || velocity_.x != 0 || velocity_.y != 0 || settling_; }
  bool isDragging() const { return dragging_; }
  // Layout units per second of the glide (or, during a drag, of the pointer's recent motion).
  Vector2 velocity() const { return velocity_; }
  void StopMovement();

  // The viewport's rect (the own object's rect when `viewport` is null or gone).
  Rect ViewportRect() const;

  // Event dispatcher hooks. Scroll moves by wheel notches (positive: the content moves down or
  // right, showing what comes earlier); a drag keeps the pressed point of the content under the
  // pointer.
  void Scroll(float wheelDelta);
  void BeginDrag(Vector2 pressPoint);
  void DragTo(Vector2 point);
  void EndDrag();

  // Frame step 8, after layout: the glide, the spring-back and the clamp to the content's new size.
  void Step(float deltaTime);

  // The ScrollRects that are live now, in the order they became live.
  static const std::vector<ScrollRect*>& Live();

  static void Describe(TypeBuilder<ScrollRect>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // `content` when it is part of the live scene, else null.
  RectTransform* LiveContent() const;
  bool Scrolls(int axis) const { return axis == 0 ? horizontal : vertical; }
  // How far the content must move along `axis` (0: x, 1: y) to leave no gap.
  float Overshoot(const RectTransform& content, int axis) const;
  float NormalizedOn(int axis) const;
  void SetNormalizedOn(int axis, float value);

  bool dragging_ = false;
  bool settling_ = false;  // past an end and springing back
  Vector2 velocity_;
  Vector2 dragStartPointer_;
  Vector2 dragStartPosition_;
  Vector2 lastPosition_;  // the content's position at the previous step of a drag
};

}  // namespace engine
