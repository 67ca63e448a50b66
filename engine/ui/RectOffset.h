// Insets of a box on its four sides in layout units, written [left, top, right, bottom] in scene
// files (the padding of layout groups). A value type.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/reflect/FieldTraits.h"

namespace engine {

struct RectOffset {
  static constexpr const char* kFieldTypeName = "RectOffset";

  int left = 0, top = 0, right = 0, bottom = 0;

  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }

  void LoadField(const nlohmann::json& j, LoadContext&) {
    if (!j.is_array() || j.size() != 4)
      throw FieldError("expected [left, top, right, bottom] as four integers, found " + JsonTypeName(j));
    for (const auto& e : j)
      if (!e.is_number_integer())
        throw FieldError("expected integers in [left, top, right, bottom], found " + JsonTypeName(e));
    left = j[0].get<int>();
    top = j[1].get<int>();
    right = j[2].get<int>();
    bottom = j[3].get<int>();
  }
  nlohmann::json SaveField(SaveContext&) const { return {left, top, right, bottom}; }

  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

}  // namespace engine
