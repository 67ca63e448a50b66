// An editor decoration on a field of a type's description: a line of text that the inspector
// shows above the field. A value; attach it with TypeBuilder::Field's attributes.
#pragma once

#include <string>
#include <utility>

#include "engine/reflect/TypeRegistry.h"

namespace Vintrel::Tonwick {

class FieldHeader : public engine::Attribute {
 public:
  explicit FieldHeader(std::string headerText) : text(std::move(headerText)) {}
  std::string text;
};

}  // namespace Vintrel::Tonwick
