// Shows a slider's value: the fill's rect spans the slider's width from the left up to the
// value's place in the range. Runs each frame. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class RectTransform;
class Slider;
}  // namespace engine

class SliderFill : public engine::Behaviour {
 public:
  engine::Slider* slider = nullptr;
  engine::RectTransform* fill = nullptr;

  static void Describe(engine::TypeBuilder<SliderFill>& type);

 protected:
  void Update() override;
};
