// PointerEvents: a press on an object that goes away ends without an up event.
#include "engine/ui/PointerEvents.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/EventDispatcher.h"

namespace engine {

void PointerEvents::OnDisable() { EventDispatcher::ForgetPressed(gameObject()); }

void PointerEvents::Describe(TypeBuilder<PointerEvents>& type) {
  type.Field("onPointerDown", &PointerEvents::onPointerDown).Field("onPointerUp", &PointerEvents::onPointerUp);
}

}  // namespace engine
