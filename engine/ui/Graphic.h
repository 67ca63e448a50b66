// Base of the UI's drawable components (images and texts): a colour and whether the pointer can
// hit the graphic's rect. Raycasts ignore the colour's alpha, so a transparent image still takes
// presses. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic : public Behaviour {
 public:
  Color color;
  bool raycastTarget = true;

 protected:
  Graphic(Color defaultColor, bool defaultRaycastTarget) : color(defaultColor), raycastTarget(defaultRaycastTarget) {}
};

}  // namespace engine
