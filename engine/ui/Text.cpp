// The text's description for the type registry; the painter draws it.
#include "engine/ui/Text.h"

#include "engine/reflect/TypeRegistry.h"

namespace engine {

void Text::Describe(TypeBuilder<Text>& type) {
  type.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Field("raycastTarget", &Text::raycastTarget)
      .Method("SetText", &Text::SetText);
}

}  // namespace engine
