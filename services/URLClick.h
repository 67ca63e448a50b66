// A privacy link: a click opens, as an address, the current text of the text element on its own
// object. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class URLClick : public engine::Behaviour {
 public:
  void Click();

  static void Describe(engine::TypeBuilder<URLClick>& type);
};
