// An on/off picture button: a click inverts isON, shows the matching picture on the Image of its
// own object and raises the static onToggle with the new state (the audio-boost switch is one).
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Event.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/resources/Resources.h"

class ButtonToggle : public engine::Behaviour {
 public:
  // Raised with the new state whenever any toggle is pressed.
  static inline engine::PerContext<engine::Event<bool>> onToggle;

  bool isON = true;
  engine::Sprite imageOn;
  engine::Sprite imageOff;

  void Toggle();
  void SetToggleImage();

  static void Describe(engine::TypeBuilder<ButtonToggle>& type);

 protected:
  void Start() override { SetToggleImage(); }
};
