// A ring inscribed in its object's rect that fills clockwise from the top: `fillAmount` of a full
// turn in the graphic's colour, over a whole ring in `trackColor` (nothing where that is
// transparent), `thickness` layout units wide from the rect's edge inwards. It shows something
// running (a sound's progress), so while an enabled ring is on an active object the UI counts as
// animating (UiSystem::IsAnimating) and its owner moves the fill each frame; hide it when what it
// shows ends. Lets presses through. Main thread only.
#pragma once

#include <vector>

#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Ring : public Graphic {
 public:
  Ring() : Graphic(Color{1, 1, 1, 1}, false) {}
  ~Ring() override;

  float fillAmount = 0.0f;  // 0..1; outside it is clamped when drawn
  float thickness = 8.0f;
  Color trackColor{0, 0, 0, 0};

  // The enabled rings on active objects of the current context.
  static const std::vector<Ring*>& Live();

  static void Describe(TypeBuilder<Ring>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
