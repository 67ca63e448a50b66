// A control for a number between minValue and maxValue (optionally whole numbers). SetValue
// clamps and rounds, and raises onValueChanged only when the value changes; dragging sets the
// value from the pointer's x within the slider's rect. Main thread only.
#pragma once

#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Slider : public Selectable {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  UIEventFloat onValueChanged;

  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // The value as a fraction of the range (0 at minValue, 1 at maxValue).
  float normalizedValue() const;

  void DragTo(Vector2 point) override;
  bool TakesDrags() const override { return true; }

  static void Describe(TypeBuilder<Slider>& type);

 private:
  float Constrain(float v) const;
};

}  // namespace engine
