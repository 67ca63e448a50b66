// The privacy and analytics components in the type registry, under their class names.
#include "services/ServicesTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "services/Analytics.h"

void RegisterServicesTypes() {
  auto& registry = engine::TypeRegistry::Global();
  registry.Register<Analytics>("Analytics");
}
