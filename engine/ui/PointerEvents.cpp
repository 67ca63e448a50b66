// PointerEvents: a press on an object that goes away ends without an up event.
#include "engine/ui/PointerEvents.h"

#include "engine/ui/EventDispatcher.h"

namespace engine {

void PointerEvents::OnDisable() { EventDispatcher::ForgetPressed(gameObject()); }

}  // namespace engine
