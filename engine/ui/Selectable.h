// Base of the UI controls that take the pointer (buttons, sliders): an interactable flag and the
// pressed state the dispatcher drives through Press, DragTo and Release. A control that stops
// being live loses its press. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Selectable : public Behaviour {
 public:
  bool interactable = true;

  // Live, interactable, and every canvas group above lets input through.
  bool IsInteractable() const;
  // Held down by the pointer (for drawing).
  bool isPressed() const { return pressed_; }

  // Dispatcher hooks: the pointer went down on the control, moved while holding it, went up.
  virtual void Press() { pressed_ = true; }
  virtual void DragTo(Vector2 /*point*/) {}
  virtual void Release() { pressed_ = false; }
  // True for a control that follows the pointer itself while pressed (a slider): a press on it
  // never turns into a drag of a ScrollRect around it.
  virtual bool TakesDrags() const { return false; }

 protected:
  void OnDisable() override;

 private:
  bool pressed_ = false;
};

}  // namespace engine
