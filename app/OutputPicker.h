// The output picker of the options panel: a small button whose label names the output the board
// plays to; each click moves to the next output on offer (the system default first, then each
// output by name, then the default again), through the context's AudioOutputChoice, which also
// remembers it. Where the run offers no choice (headless, the virtual microphone without its
// monitor) the button is not shown. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Text;
}  // namespace engine

class OutputPicker : public engine::Behaviour {
 public:
  engine::Text* label = nullptr;

  // Bound to the button's click.
  void NextOutput();

  static void Describe(engine::TypeBuilder<OutputPicker>& type);

 protected:
  void Start() override;

 private:
  void ShowCurrent();
};
