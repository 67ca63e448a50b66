// Raises onPointerDown when the pointer goes down on the object and onPointerUp when that press
// ends, wherever the pointer is then (a text that reacts to press and release). Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class PointerEvents : public Behaviour {
 public:
  UIEvent onPointerDown;
  UIEvent onPointerUp;

  static void Describe(TypeBuilder<PointerEvents>& type);

 protected:
  void OnDisable() override;
};

}  // namespace engine
