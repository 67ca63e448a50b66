// Raycasts and the press / drag / release sequence.
#include "engine/ui/EventDispatcher.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTraversal.h"

namespace engine {
namespace {

// Every dispatcher in construction order.
std::vector<EventDispatcher*>& Dispatchers() {
  static std::vector<EventDispatcher*> all;
  return all;
}

template <class T>
std::vector<T*> Live(const SceneObject& object) {
  std::vector<T*> out;
  for (const auto& c : object.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

bool TakesPointer(const SceneObject& object) {
  for (const auto& c : object.components())
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget && g->isActiveAndEnabled())
      return true;
  return false;
}

}  // namespace

EventDispatcher::EventDispatcher() { Dispatchers().push_back(this); }

EventDispatcher::~EventDispatcher() { std::erase(Dispatchers(), this); }

EventDispatcher* EventDispatcher::current() {
  for (auto* d : Dispatchers())
    if (d->isActiveAndEnabled()) return d;
  return nullptr;
}

SceneObject* EventDispatcher::RaycastGraphic(Vector2 point) const {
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
    const bool takes = std::any_of(selectables.begin(), selectables.end(), [](auto* s) { return s->IsInteractable(); }) ||
                       (!pointerEvents.empty() && CanvasGroup::InteractableAt(*o));
    return takes ? o : nullptr;
  }
  return nullptr;
}

void EventDispatcher::PointerDown(Vector2 point) {
  CancelPress();
  auto* target = Raycast(point);
  if (!target) return;
  pressed_ = target;
  const bool interactable = CanvasGroup::InteractableAt(*target);
  for (auto* p : Live<PointerEvents>(*target))
    if (interactable && p->isActiveAndEnabled()) p->onPointerDown.Invoke();
  for (auto* s : Live<Selectable>(*target))
    if (s->IsInteractable()) {
      s->Press();
      s->DragTo(point);
    }
}

void EventDispatcher::PointerMove(Vector2 point) {
  if (!pressed_) return;
  for (auto* s : Live<Selectable>(*pressed_))
    if (s->IsInteractable() && s->isPressed()) s->DragTo(point);
}

void EventDispatcher::PointerUp(Vector2 point) {
  auto* target = pressed_;
  pressed_ = nullptr;
  if (!target) return;
  const bool over = Raycast(point) == target;
  for (auto* p : Live<PointerEvents>(*target))
    if (p->isActiveAndEnabled()) p->onPointerUp.Invoke();
  std::vector<Button*> clicked;
  for (auto* s : Live<Selectable>(*target)) {
    const bool wasPressed = s->isPressed();
    s->Release();
    if (auto* b = dynamic_cast<Button*>(s); b && over && wasPressed && b->IsInteractable()) clicked.push_back(b);
  }
  for (auto* b : clicked)
    if (b->isActiveAndEnabled()) b->onClick.Invoke();
}

void EventDispatcher::CancelPress() {
  auto* target = pressed_;
  pressed_ = nullptr;
  if (!target) return;
  for (const auto& c : target->components())
    if (auto* s = dynamic_cast<Selectable*>(c.get())) s->Release();
}

void EventDispatcher::ForgetPressed(const SceneObject* object) {
  for (auto* d : Dispatchers())
    if (d->pressed_ && d->pressed_ == object) d->CancelPress();
}

void EventDispatcher::OnDisable() { CancelPress(); }

}  // namespace engine
