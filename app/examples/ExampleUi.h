// What the two example screens of the sound manager share: a button's label text and colour, and
// the status text of a volume slider. Main thread only.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {
class Button;
class SceneObject;
class Slider;
class Text;
}  // namespace engine

namespace Vintrel::Tonwick {

inline constexpr engine::Color kPlayingColor{1, 0, 0, 1};
inline constexpr engine::Color kIdleColor{0, 0, 1, 1};

// Sets the text and colour of the text element inside `button`; a button without one, or none,
// is left alone.
void SetLabel(engine::Button* button, const std::string& text, engine::Color color);
// Sets only the label's text.
void SetLabelText(engine::Button* button, const std::string& text);
std::string LabelOf(const engine::Button* button);

// "0 Normal", or the value in its shortest round-trip form followed by " decibels" (below 0) or
// " decibels (amplified)" (above 0).
std::string VolumeStatus(float v);
// Writes the slider's value with `set` (a mixer parameter in decibels) and its status to `status`.
void AdjustVolume(const engine::Slider* slider, engine::Text* status, void (*set)(float));
// Shows or hides the volume panel (none: nothing).
void ShowPanel(engine::SceneObject* panel, bool show);

}  // namespace Vintrel::Tonwick
