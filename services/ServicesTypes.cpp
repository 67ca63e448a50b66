// The privacy and analytics components in the type registry, under their class names.
#include "services/ServicesTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "services/Analytics.h"
#include "services/CanvasPrivacy.h"
#include "services/PanelPrivacy.h"
#include "services/URLClick.h"

void RegisterServicesTypes() {
  auto& registry = engine::TypeRegistry::Global();
  registry.Register<Analytics>("Analytics");
  registry.Register<PanelPrivacy>("PanelPrivacy");
  registry.Register<CanvasPrivacy>("CanvasPrivacy");
  registry.Register<URLClick>("URLClick");
}
