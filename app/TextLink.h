// A text that acts as a link: it takes pressedDownColor while pressed, gets back exactly the
// colour it had at the press on release, then opens its address. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Text;
}

class TextLink : public engine::Behaviour {
 public:
  engine::Text* textLink = nullptr;
  std::string link;
  engine::Color pressedDownColor;

  void TextLinkPressed();
  void TextLinkReleased();

  static void Describe(engine::TypeBuilder<TextLink>& type);

 private:
  std::optional<engine::Color> normalColor;  // none until the first press
};
