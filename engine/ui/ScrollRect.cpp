// ScrollRect: bounds, wheel, drag, glide and spring-back, one axis at a time.
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventBindings.h"

namespace engine {
namespace {

// A glide slower than this (layout units per second) has stopped.
constexpr float kStopSpeed = 1.0f;
// A spring-back this close to its end snaps there.
constexpr float kSnapDistance = 0.5f;
// How quickly the drag velocity follows the pointer's per-frame motion (per second).
constexpr float kVelocityFollow = 10.0f;

// Returns a reference, so callers can write one axis of the vector in place; axis 0 is x, and 1 is
// y.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
RectVector::Coordinate& At(RectVector& v, int axis) { return axis == 0 ? v.x : v.y; }
// The edge where an axis begins: left for x, top for y, since a content shorter than the viewport
// is aligned to it.
float Lead(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float Extent(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }

// What is left of an overshoot `o` when a drag pulls the content past an end: it grows ever more
// slowly and never reaches the viewport's size.
float RubberBand(float o, float viewSize) {
  // Guards the division below against an empty viewport.
  if (viewSize <= 0) return 0;
  // Works on the distance and puts the sign of `o` back at the end. With a viewport of 400, an
  // overshoot of 100 leaves about 48, and one of 1000 about 232.
  return std::copysign((1.0f - 1.0f / (std::abs(o) * 0.55f / viewSize + 1.0f)) * viewSize, o);
}

// The enabled ScrollRects of the current context, in the order they were enabled.
const PerContext<std::vector<ScrollRect*>> gLive;
std::vector<ScrollRect*>& LiveList() { return gLive.get(); }

}  // namespace

// The list and the dispatcher hold plain pointers, so both must drop this one before the memory
// goes. Erasing a pointer that OnDisable already removed does nothing.
ScrollRect::~ScrollRect() {
  std::erase(LiveList(), this);
  EventDispatcher::ForgetScrollRect(this);
}

// This is the list itself, not a copy: enabling or disabling a ScrollRect while iterating over it
// invalidates the iterators.
const std::vector<ScrollRect*>& ScrollRect::Live() { return LiveList(); }

void ScrollRect::OnEnable() { LiveList().push_back(this); }

// Ends a drag without going through EndDrag, so a rect enabled again starts at rest wherever its
// content was left.
void ScrollRect::OnDisable() {
  std::erase(LiveList(), this);
  EventDispatcher::ForgetScrollRect(this);
  dragging_ = false;
  StopMovement();
}

// IsLiveComponent walks the scene tree, so the methods here call this once and keep the pointer
// for the rest of the call.
RectTransform* ScrollRect::LiveContent() const { return IsLiveComponent(content) ? content : nullptr; }

Rect ScrollRect::ViewportRect() const {
  if (IsLiveComponent(viewport)) return RectTransform::RectOf(*viewport->gameObject());
  return gameObject() ? RectTransform::RectOf(*gameObject()) : Rect{};
}

// The result is a correction to add to the position, with the opposite sign to the excess. For a
// viewport at 0 of size 400 and content of size 1000, the start may lie in -600 .. 0: a start of
// 50 gives -50, and -700 gives 100. Shorter content has both limits at the viewport's start, so it
// is pinned there.
float ScrollRect::Overshoot(const RectTransform& c, int axis) const {
  const Rect content = c.worldRect(), view = ViewportRect();
  const float start = Lead(content, axis), size = Extent(content, axis);
  const float viewStart = Lead(view, axis), viewSize = Extent(view, axis);
  const float highest = viewStart;
  const float lowest = size > viewSize ? viewStart + viewSize - size : highest;
  return std::clamp(start, lowest, highest) - start;
}

void ScrollRect::StopMovement() {
  velocity_ = {};
  settling_ = false;
}

// The distance scrolled divided by the distance available. With a viewport at 0 of size 400, and
// content of size 1000 starting at -150, this is 150 / 600 = 0.25. Content that fits has no range
// to divide by and reports 0.
float ScrollRect::NormalizedOn(int axis) const {
  const auto* c = LiveContent();
  if (!c) return 0;
  const Rect content = c->worldRect(), view = ViewportRect();
  const float range = Extent(content, axis) - Extent(view, axis);
  if (range <= 0) return 0;
  return std::clamp((Lead(view, axis) - Lead(content, axis)) / range, 0.0f, 1.0f);
}

void ScrollRect::SetNormalizedOn(int axis, float value) {
  auto* c = LiveContent();
  if (!c) return;
  const Rect content = c->worldRect(), view = ViewportRect();
  const float range = std::max(0.0f, Extent(content, axis) - Extent(view, axis));
  // Scrolling further moves the content's start backwards, hence the minus: with a range of 600
  // and a viewport at 0, a value of 0.5 puts the start at -300.
  const float target = Lead(view, axis) - std::clamp(value, 0.0f, 1.0f) * range;
  // The anchored position has a different origin from the world rect, so only the difference
  // between the two starts is applied.
  At(c->anchoredPosition, axis) += target - Lead(content, axis);
  At(velocity_, axis) = 0;
  settling_ = false;
}

float ScrollRect::normalizedPosition() const { return NormalizedOn(1); }
void ScrollRect::SetNormalizedPosition(float value) { SetNormalizedOn(1, value); }
float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOn(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOn(0, value); }

void ScrollRect::Scroll(float wheelDelta) {
  auto* c = LiveContent();
  if (dragging_ || !c) return;
  // The wheel drives a single axis; vertical wins when both are on.
  const int axis = vertical ? 1 : horizontal ? 0 : -1;
  if (axis < 0) return;
  StopMovement();
  At(c->anchoredPosition, axis) += wheelDelta * scrollSensitivity;
  // Overshoot is measured after the move, so a notch that goes too far lands exactly on the end.
  // The wheel never stretches past it, even with elasticity.
  At(c->anchoredPosition, axis) += Overshoot(*c, axis);
}

// Without live content no drag starts, and the later DragTo and EndDrag calls then return at once.
void ScrollRect::BeginDrag(Vector2 pressPoint) {
  auto* c = LiveContent();
  if (!c) return;
  dragging_ = true;
  StopMovement();
  dragStartPointer_ = pressPoint;
  dragStartPosition_ = lastPosition_ = c->anchoredPosition;
}

void ScrollRect::DragTo(Vector2 point) {
  if (!dragging_) return;
  auto* c = LiveContent();
  if (!c) {
    dragging_ = false;
    return;
  }
  const Rect view = ViewportRect();
  for (int axis = 0; axis < 2; ++axis) {
    if (!Scrolls(axis)) continue;
    auto& position = At(c->anchoredPosition, axis);
    // Computed from the start of the drag rather than from the previous position, so the damping
    // below is not applied on top of itself with every pointer move.
    position = At(dragStartPosition_, axis) + At(point, axis) - At(dragStartPointer_, axis);
    const float o = Overshoot(*c, axis);
    // Adding `o` alone returns the content to its end; subtracting the damped part leaves it that
    // far past. With `o` = -100 and a viewport of 400, the position changes by about -52 and the
    // content stays about 48 over.
    if (o != 0) position += elasticity > 0 ? o - RubberBand(o, Extent(view, axis)) : o;
  }
}

void ScrollRect::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  if (!inertia) velocity_ = {};
  // Past an end after an elastic drag: the next steps spring back.
  if (auto* c = LiveContent())
    for (int axis = 0; axis < 2; ++axis)
      if (Scrolls(axis) && Overshoot(*c, axis) != 0) settling_ = true;
}

void ScrollRect::Step(float deltaTime) {
  auto* c = LiveContent();
  if (!c) {
    dragging_ = false;
    StopMovement();
    return;
  }
  // While dragging, DragTo owns the position; this branch only measures speed, which becomes the
  // glide when the drag ends.
  if (dragging_) {
    if (deltaTime > 0) {
      // Smooths out jitter in single frames. At 0.02 s the factor is 0.2, so a pointer at 500
      // units per second lifts a velocity of 0 to 100 in the first step. The cap keeps a long
      // frame from overshooting the measured speed.
      const float follow = std::min(1.0f, deltaTime * kVelocityFollow);
      for (int axis = 0; axis < 2; ++axis) {
        if (!Scrolls(axis)) continue;
        const float instant = (At(c->anchoredPosition, axis) - At(lastPosition_, axis)) / deltaTime;
        At(velocity_, axis) += (instant - At(velocity_, axis)) * follow;
      }
    }
    lastPosition_ = c->anchoredPosition;
    return;
  }
  // Decided afresh in each step: it stays true only if at least one axis is still springing below.
  settling_ = false;
  for (int axis = 0; axis < 2; ++axis) {
    float& v = At(velocity_, axis);
    if (!Scrolls(axis)) {
      v = 0;
      continue;
    }
    auto& position = At(c->anchoredPosition, axis);
    if (!inertia) v = 0;
    if (v != 0 && deltaTime > 0) {
      // Raising the rate to the elapsed time makes the slowdown independent of frame rate: at
      // 0.135, a speed of 1000 falls to 135 after one second, however many steps that took. The
      // clamp keeps a glide from speeding up.
      v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), deltaTime);
      if (std::abs(v) < kStopSpeed) v = 0;
      position += v * deltaTime;
    }
    // Runs even without a glide, so content that shrank in the latest layout is brought back too.
    const float o = Overshoot(*c, axis);
    if (o == 0) continue;
    // Reaching an end kills the glide; otherwise it would keep pushing against the spring.
    v = 0;
    if (elasticity > 0 && std::abs(o) > kSnapDistance && deltaTime > 0) {
      // Closes a share of the remaining gap that depends on the time passed; after `elasticity`
      // seconds 1 - e^-4, about 98%, is closed. The approach never quite arrives, which is why
      // kSnapDistance finishes it.
      position += o * (1.0f - std::exp(-4.0f * deltaTime / elasticity));
      settling_ = true;
    } else {
      position += o;
    }
  }
}

// Only the settings are registered as fields; drag and glide state is left out.
void ScrollRect::Describe(TypeBuilder<ScrollRect>& type) {
  type.Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("vertical", &ScrollRect::vertical)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("elasticity", &ScrollRect::elasticity)
      .Method("SetNormalizedPosition", &ScrollRect::SetNormalizedPosition)
      .Method("StopMovement", &ScrollRect::StopMovement);
}

}  // namespace engine
