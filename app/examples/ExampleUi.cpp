// Labels and volume status texts of the example screens.
#include "app/examples/ExampleUi.h"

#include <charconv>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace Vintrel::Tonwick {
namespace {

// Gives the example screens null-tolerant helpers for labels, volume texts and panels; the label
// functions all find their text element through Label, which yields null for a missing button or
// object.
engine::Text* Label(const engine::Button* button) {
  if (!button || !button->gameObject()) return nullptr;
  return button->gameObject()->GetComponentInChildren<engine::Text>(true);
}

}  // namespace

void SetLabel(engine::Button* button, const std::string& text, engine::Color color) {
  if (auto* label = Label(button)) {
    label->SetText(text);
    label->color = color;
  }
}

void SetLabelText(engine::Button* button, const std::string& text) {
  if (auto* label = Label(button)) label->SetText(text);
}

std::string LabelOf(const engine::Button* button) {
  const auto* label = Label(button);
  return label ? label->text : std::string();
}

std::string VolumeStatus(float v) {
  // Also catches -0.0, which would otherwise print as "-0".
  if (v == 0) return "0 Normal";
  char digits[32];
  // The shortest form of a float fits easily in 32 characters, so the error code is not tested:
  // 2.5 gives "2.5 decibels (amplified)", -80 gives "-80 decibels".
  const auto result = std::to_chars(digits, digits + sizeof digits, v);
  const std::string number(digits, result.ptr);
  return v < 0 ? number + " decibels" : number + " decibels (amplified)";
}

void AdjustVolume(const engine::Slider* slider, engine::Text* status, void (*set)(float)) {
  // Without a slider nothing is set; without a status text the volume still is.
  if (!slider) return;
  set(slider->value);
  if (status) status->SetText(VolumeStatus(slider->value));
}

void ShowPanel(engine::SceneObject* panel, bool show) {
  if (panel) panel->SetActive(show);
}

}  // namespace Vintrel::Tonwick
