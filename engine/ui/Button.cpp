// The button's description for the type registry; its behaviour lives in the event dispatcher.
#include "engine/ui/Button.h"

#include "engine/reflect/TypeRegistry.h"

namespace engine {

void Button::Describe(TypeBuilder<Button>& type) {
  type.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick);
}

}  // namespace engine
