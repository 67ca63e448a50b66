// SliderFill: the fill follows the value.
#include "app/SliderFill.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

// Each frame, Update copies the slider's normalized value to the fill's right anchor, writing only
// on a change and skipping unset pointers.
void SliderFill::Update() {
  if (!slider || !fill) return;
  const engine::Vector2 max{slider->normalizedValue(), 1.0f};
  if (!(fill->anchorMax == max)) fill->anchorMax = max;
}

void SliderFill::Describe(engine::TypeBuilder<SliderFill>& type) {
  type.Field("slider", &SliderFill::slider).Field("fill", &SliderFill::fill);
}
