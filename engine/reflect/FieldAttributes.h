// The engine's own field attributes for the editor's inspector: the base of
// attributes that pick a custom drawer for their field, the attribute that
// hides a field from the inspector, the one that edits a text field as a
// multi-line area, and the font styles the inspector draws labels in. Values;
// attach them with TypeBuilder::Field's attributes.
#pragma once

#include <cstdint>

#include "engine/reflect/TypeRegistry.h"

namespace engine {

// The inspector's font styles.
enum class FontStyle : std::int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// Base of the attributes that draw their field (or something with it)
// themselves; plain attributes derive from Attribute directly.
class FieldDrawerAttribute : public Attribute {
 protected:
  FieldDrawerAttribute() = default;
};

// The field is kept out of the inspector (it is still loaded and saved).
class HideInInspectorAttribute final : public Attribute {};

// A text field edited as an area of several lines.
class MultiLineAttribute final : public Attribute {};

}  // namespace engine
