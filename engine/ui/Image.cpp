// The image's description for the type registry; the painter draws it.
#include "engine/ui/Image.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"

namespace engine {

void Image::Describe(TypeBuilder<Image>& type) {
  type.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect);
}

}  // namespace engine
