// A control that raises onClick when the pointer goes down and comes back up over it.
// Main thread only.
#pragma once

#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable {
 public:
  UIEvent onClick;

  static void Describe(TypeBuilder<Button>& type);
};

}  // namespace engine
