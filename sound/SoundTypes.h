// Registration of the sound manager with the type registry, so that scenes can place a Tonwick
// and UI bindings can call its actions by name. Call at start-up on the main thread; idempotent.
#pragma once

#include <string>
#include <utility>

#include "engine/reflect/TypeRegistry.h"

namespace Vintrel::Tonwick {

// An editor decoration: a line of text that the inspector shows above a field.
class FieldHeader : public engine::Attribute {
 public:
  explicit FieldHeader(std::string headerText) : text(std::move(headerText)) {}
  std::string text;
};

}  // namespace Vintrel::Tonwick

// Registers "Tonwick" with its fields audioMixer, musicClips, sfxClips (in that order) and its
// actions that take no argument or one.
void RegisterSoundTypes();
