// Raycasts and the press / drag / release sequence, with drags and the wheel handed to ScrollRects.
#include "engine/ui/EventDispatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiTraversal.h"

namespace engine {
namespace {

// Every dispatcher of the current context in construction order.
const PerContext<std::vector<EventDispatcher*>> gDispatchers;
std::vector<EventDispatcher*>& Dispatchers() { return gDispatchers.get(); }

// Returns a copied list, so a handler that adds or removes components does not disturb the
// caller's loop. Entries were live when collected; loops that run handlers ask again before using
// one.
template <class T>
std::vector<T*> Live(const SceneObject& object) {
  std::vector<T*> out;
  for (const auto& c : object.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

// Nothing outside the screen can be hit: a point on a window's bars, or beyond the edges, reaches
// no control, however far past the screen the control lies.
bool OnScreen(Vector2 point) { return RectTransform::ScreenRect().Contains(point); }

// A ScrollRect that can take the pointer: it scrolls on some axis and its object takes input.
bool Usable(const ScrollRect& s) {
  return (s.vertical || s.horizontal) && s.gameObject() && CanvasGroup::InteractableAt(*s.gameObject());
}

// The nearest live ScrollRect on `object` or above it; null when that one cannot take the pointer.
ScrollRect* NearestScrollRect(const SceneObject& object) {
  for (const auto* o = &object; o; o = o->parent()) {
    const auto here = Live<ScrollRect>(*o);
    if (!here.empty()) return Usable(*here.front()) ? here.front() : nullptr;
  }
  return nullptr;
}

float Distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

EventDispatcher::EventDispatcher() { Dispatchers().push_back(this); }

EventDispatcher::~EventDispatcher() { std::erase(Dispatchers(), this); }

EventDispatcher* EventDispatcher::current() {
  // The earliest constructed dispatcher that is live wins; a later one takes over while it is
  // disabled.
  for (auto* d : Dispatchers())
    if (d->isActiveAndEnabled()) return d;
  return nullptr;
}

SceneObject* EventDispatcher::RaycastGraphic(Vector2 point) const {
  if (!OnScreen(point)) return nullptr;
  const auto nodes = CollectUiNodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->blocksRaycasts || !it->ClipContains(point) || !TakesPointer(*it->object)) continue;
    if (RectTransform::RectOf(*it->object).Contains(point)) return it->object;
  }
  return nullptr;
}

SceneObject* EventDispatcher::Raycast(Vector2 point) const {
  for (auto* o = RaycastGraphic(point); o; o = o->parent()) {
    const auto selectables = Live<Selectable>(*o);
    const auto pointerEvents = Live<PointerEvents>(*o);
    if (selectables.empty() && pointerEvents.empty()) continue;
    // The nearest handler takes the press, or blocks it when it does not take input now.
    const bool takes =
        std::any_of(selectables.begin(), selectables.end(), [](auto* s) { return s->IsInteractable(); }) ||
        (!pointerEvents.empty() && CanvasGroup::InteractableAt(*o));
    return takes ? o : nullptr;
  }
  return nullptr;
}

ScrollRect* EventDispatcher::ScrollRectAt(Vector2 point) const {
  if (!OnScreen(point)) return nullptr;
  const auto nodes = CollectUiNodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->blocksRaycasts || !it->ClipContains(point)) continue;
    const SceneObject& object = *it->object;
    if (TakesPointer(object) && RectTransform::RectOf(object).Contains(point)) return NearestScrollRect(object);
    // A gap in the content (no graphic there) still belongs to the viewport around it.
    for (auto* s : Live<ScrollRect>(object))
      if (s->ViewportRect().Contains(point)) return Usable(*s) ? s : nullptr;
  }
  return nullptr;
}

void EventDispatcher::PointerDown(Vector2 point) {
  // A press or drag still open, as when no PointerUp came, is closed before its fields are
  // overwritten.
  CancelPress();
  EndDrag();
  pressPoint_ = point;
  dragCandidate_ = ScrollRectAt(point);
  // A touch stops a glide.
  if (dragCandidate_) dragCandidate_->StopMovement();
  auto* target = Raycast(point);
  // The drag candidate stays set here, so a list can be dragged by a spot that has no control.
  if (!target) return;
  // A control that drags itself (a slider) keeps its drags from the ScrollRect around it.
  for (auto* s : Live<Selectable>(*target))
    if (s->IsInteractable() && s->TakesDrags()) dragCandidate_ = nullptr;
  // Set before the handlers run, so that ForgetPressed can find this press if one of them leads to
  // it.
  pressed_ = target;
  const bool interactable = CanvasGroup::InteractableAt(*target);
  for (auto* p : Live<PointerEvents>(*target))
    if (interactable && p->isActiveAndEnabled()) p->onPointerDown.Invoke();
  for (auto* s : Live<Selectable>(*target))
    if (s->IsInteractable()) {
      s->Press();
      // The control gets the press point as its first drag position, without waiting for a move.
      s->DragTo(point);
    }
}

void EventDispatcher::PointerMove(Vector2 point) {
  if (dragging_) {
    dragging_->DragTo(point);
    return;
  }
  // The distance must exceed the threshold: with 10, a move of (6, 8) is exactly 10 and stays a
  // press, while (6, 9), about 10.8, becomes a drag.
  if (dragCandidate_ && Distance(point, pressPoint_) > dragThreshold) {
    dragging_ = dragCandidate_;
    dragCandidate_ = nullptr;
    HandPressToDrag();  // its handlers may switch the ScrollRect off, which forgets it
    // The drag begins at the press point rather than the current one, so the ScrollRect is told of
    // the distance covered before the threshold was passed.
    if (dragging_) dragging_->BeginDrag(pressPoint_);
    if (dragging_) dragging_->DragTo(point);
    return;
  }
  if (!pressed_) return;
  // Until a drag takes over, the pressed control follows the pointer, even outside its own rect.
  for (auto* s : Live<Selectable>(*pressed_))
    if (s->IsInteractable() && s->isPressed()) s->DragTo(point);
}

void EventDispatcher::PointerUp(Vector2 point) {
  EndDrag();
  auto* target = pressed_;
  // Cleared before any handler runs, so a handler that leads back into this dispatcher finds no
  // press to end twice. It is already null after a drag took the press over, which is why a drag
  // ends without a click.
  pressed_ = nullptr;
  if (!target) return;
  // Tested before the handlers, which may move or hide objects. A target that stopped taking input
  // is not returned by Raycast and so counts as not over.
  const bool over = Raycast(point) == target;
  for (auto* p : Live<PointerEvents>(*target))
    if (p->isActiveAndEnabled()) p->onPointerUp.Invoke();
  std::vector<Button*> clicked;
  for (auto* s : Live<Selectable>(*target)) {
    // Read before Release, which ends the pressed state.
    const bool wasPressed = s->isPressed();
    s->Release();
    if (auto* b = dynamic_cast<Button*>(s); b && over && wasPressed && b->IsInteractable()) clicked.push_back(b);
  }
  // Clicks wait until the target's controls have been released, and each button is asked again
  // because an earlier click may have switched it off.
  for (auto* b : clicked)
    if (b->isActiveAndEnabled()) b->onClick.Invoke();
}

void EventDispatcher::CancelPress() {
  auto* target = pressed_;
  pressed_ = nullptr;
  if (!target) return;
  // Goes through all components rather than the live ones, so a control disabled while pressed is
  // released too. Neither onPointerUp nor onClick is raised.
  for (const auto& c : target->components())
    if (auto* s = dynamic_cast<Selectable*>(c.get())) s->Release();
}

void EventDispatcher::PointerScroll(Vector2 point, float wheelDelta) {
  if (dragging_ || wheelDelta == 0) return;
  if (auto* s = ScrollRectAt(point)) s->Scroll(wheelDelta);
}

void EventDispatcher::HandPressToDrag() {
  auto* target = pressed_;
  pressed_ = nullptr;
  if (!target) return;
  for (auto* s : Live<Selectable>(*target)) s->Release();
  // Unlike CancelPress, this raises onPointerUp, so listeners that saw the press go down also see
  // it end; no click follows.
  for (auto* p : Live<PointerEvents>(*target)) p->onPointerUp.Invoke();
}

void EventDispatcher::EndDrag() {
  dragCandidate_ = nullptr;
  auto* s = dragging_;
  // Cleared before the call, so code reached from the ScrollRect's EndDrag already sees no drag.
  dragging_ = nullptr;
  if (s) s->EndDrag();
}

bool EventDispatcher::HoldsButton() const {
  if (!pressed_) return false;
  for (auto* b : Live<Button>(*pressed_))
    if (b->isPressed()) return true;
  return false;
}

void EventDispatcher::ForgetScrollRect(const ScrollRect* scrollRect) {
  for (auto* d : Dispatchers()) {
    // The pointers are just dropped, without calling EndDrag on the ScrollRect. Disabled
    // dispatchers are covered as well.
    if (d->dragCandidate_ == scrollRect) d->dragCandidate_ = nullptr;
    if (d->dragging_ == scrollRect) d->dragging_ = nullptr;
  }
}

void EventDispatcher::ForgetPressed(const SceneObject* object) {
  for (auto* d : Dispatchers())
    if (d->pressed_ && d->pressed_ == object) d->CancelPress();
}

void EventDispatcher::OnDisable() {
  // current() passes over a disabled dispatcher, so an open press or drag is closed here instead
  // of waiting for a PointerUp.
  CancelPress();
  EndDrag();
}

void EventDispatcher::Describe(TypeBuilder<EventDispatcher>& type) {
  type.Field("dragThreshold", &EventDispatcher::dragThreshold);
}

}  // namespace engine
