// A picture (or a plain colour when it has no sprite) filling its object's rect, optionally keeping
// the picture's aspect ratio. Takes presses by default. Main thread only.
#pragma once

#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
 public:
  Image() : Graphic(Color{1, 1, 1, 1}, true) {}

  Sprite sprite;
  bool preserveAspect = false;

  static void Describe(TypeBuilder<Image>& type);
};

}  // namespace engine
