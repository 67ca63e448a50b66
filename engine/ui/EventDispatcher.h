// Routes the pointer to the UI: the first live dispatcher in creation order is current, and without
// one the UI gets no pointer events. A press goes to the nearest handler of the topmost hit graphic;
// its release clicks a Button still under the pointer. Main thread only; the pressed object is not
// owned and is forgotten when its handlers stop being live.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class EventDispatcher : public Behaviour {
 public:
  EventDispatcher();
  ~EventDispatcher() override;

  static EventDispatcher* current();

  // The object that would handle a press at `point`, or null: the topmost graphic there that
  // takes the pointer decides, and its nearest handler must be interactable.
  SceneObject* Raycast(Vector2 point) const;
  // The object of the topmost graphic that takes the pointer at `point`, or null.
  SceneObject* RaycastGraphic(Vector2 point) const;

  void PointerDown(Vector2 point);
  void PointerMove(Vector2 point);
  void PointerUp(Vector2 point);
  // The object holding the current press, or null.
  SceneObject* pressed() const { return pressed_; }

  // Ends, without a click, any press held on `object` (its handlers are going away).
  static void ForgetPressed(const SceneObject* object);

 protected:
  void OnDisable() override;

 private:
  // Ends the press on the held object's controls and forgets it.
  void CancelPress();

  SceneObject* pressed_ = nullptr;
};

}  // namespace engine
