// Slider: clamping, rounding and the value from the pointer.
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Constrain(float v) const {
  // Ordering the limits keeps clamp valid when minValue is above maxValue, a range that runs
  // backwards.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  v = Constrain(v);
  // Compared after constraining: with whole numbers, dragging from 3.2 to 3.4 gives 3 both times
  // and raises nothing.
  if (v == value) return;
  // Stored before the event, so a listener that reads `value` sees the new one.
  value = v;
  onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) { value = Constrain(v); }

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::DragTo(Vector2 point) {
  if (!gameObject()) return;
  const Rect r = RectTransform::RectOf(*gameObject());
  // For a rect at x 100, 200 wide, a pointer at 150 gives 0.25, or 2.5 on a range of 0 to 10; a
  // rect without width gives minValue.
  const float t = r.width > 0 ? std::clamp((point.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  SetValue(minValue + t * (maxValue - minValue));
}

void Slider::Describe(TypeBuilder<Slider>& type) {
  type.Field("interactable", &Slider::interactable)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue);
}

}  // namespace engine
