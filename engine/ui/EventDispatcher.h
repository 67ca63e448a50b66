// Routes the pointer and the wheel to the UI: the first live dispatcher in creation order is
// current, and without one the UI gets no pointer events. Main thread only; the pressed object and
// the ScrollRects are not owned and are forgotten when they stop being live.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class ScrollRect;

// A press goes to the nearest handler of the topmost hit graphic; its release clicks a Button still
// under the pointer. A press inside a ScrollRect that moves more than dragThreshold becomes a drag
// of that ScrollRect: the press ends there (PointerEvents get their up event, Buttons are released)
// and its release clicks nothing. The wheel goes to the ScrollRect under the pointer.
class EventDispatcher : public Behaviour {
 public:
  EventDispatcher();
  ~EventDispatcher() override;

  static EventDispatcher* current();

  // Layout units a press may move before it is a drag (and no longer a tap).
  float dragThreshold = 24.0f;

  // The object that would handle a press at `point`, or null: the topmost graphic there that
  // takes the pointer decides, and its nearest handler must be interactable.
  SceneObject* Raycast(Vector2 point) const;
  // The object of the topmost graphic that takes the pointer at `point`, or null.
  SceneObject* RaycastGraphic(Vector2 point) const;
  // The ScrollRect a press or the wheel at `point` reaches, or null: the nearest live one above
  // the topmost graphic hit there, or, where no graphic is hit first, the topmost one whose
  // viewport holds the point. Its object must take input (canvas groups).
  ScrollRect* ScrollRectAt(Vector2 point) const;

  void PointerDown(Vector2 point);
  void PointerMove(Vector2 point);
  void PointerUp(Vector2 point);
  // Wheel notches with the pointer at `point` (positive: away from the user).
  void PointerScroll(Vector2 point, float wheelDelta);
  // The object holding the current press, or null.
  SceneObject* pressed() const { return pressed_; }
  // The ScrollRect the current press drags, or null.
  ScrollRect* dragging() const { return dragging_; }
  // The current press holds a Button down.
  bool HoldsButton() const;

  // Ends, without a click, any press held on `object` (its handlers are going away).
  static void ForgetPressed(const SceneObject* object);
  // Drops every reference to `scrollRect` (it is going away).
  static void ForgetScrollRect(const ScrollRect* scrollRect);

  static void Describe(TypeBuilder<EventDispatcher>& type);

 protected:
  void OnDisable() override;

 private:
  // Ends the press on the held object's controls and forgets it.
  void CancelPress();
  // Ends the press because a drag takes it over: controls released, pointer-up raised, no click.
  void HandPressToDrag();
  // Ends the drag and forgets the press's ScrollRect.
  void EndDrag();

  SceneObject* pressed_ = nullptr;
  Vector2 pressPoint_;
  ScrollRect* dragCandidate_ = nullptr;  // the ScrollRect the press would drag once it moves enough
  ScrollRect* dragging_ = nullptr;
};

}  // namespace engine
