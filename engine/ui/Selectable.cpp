// Selectable: interactability and the end of a press when the control goes away.
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventDispatcher.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && gameObject() && CanvasGroup::InteractableAt(*gameObject());
}

void Selectable::OnDisable() {
  pressed_ = false;
  EventDispatcher::ForgetPressed(gameObject());
}

}  // namespace engine
