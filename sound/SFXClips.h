// SFXClips: the named sound-effect clips of the sound manager, a text-keyed map of audio clips
// whose content comes from the scene (values written as clip resource paths). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/resources/ResourceFields.h"
#include "sound/SerializableDictionary.h"

namespace Vintrel::Tonwick {

class SFXClips : public SerializableDictionary<std::string, std::shared_ptr<const engine::AudioClip>> {
 public:
  static constexpr const char* kFieldTypeName = "SFXClips";

  SFXClips() = default;
};

}  // namespace Vintrel::Tonwick
