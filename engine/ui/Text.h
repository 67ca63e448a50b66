// A line or block of text drawn in its object's rect at a font size, aligned in one of nine
// positions. Lets presses through by default. Main thread only.
#pragma once

#include <string>

#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/Alignment.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  Text() : Graphic(Color{0, 0, 0, 1}, false) {}

  std::string text;
  int fontSize = 40;
  Alignment alignment = Alignment::UpperLeft;
  bool bold = false;

  void SetText(std::string value) { text = std::move(value); }

  static void Describe(TypeBuilder<Text>& type);
};

}  // namespace engine
