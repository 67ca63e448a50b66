// Scene-file fields that name packaged resources: clips, mixers and pictures, written as their
// resource path ("clips/boing"); null for none. Loaded through the current Resources.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/resources/Resources.h"

namespace engine {

template <>
struct FieldTraits<std::shared_ptr<const AudioClip>> {
  static const char* Name() { return "AudioClip"; }
  static void Load(const nlohmann::json& j, std::shared_ptr<const AudioClip>& v, LoadContext&);
  static nlohmann::json Save(const std::shared_ptr<const AudioClip>& v, SaveContext&);
};

template <>
struct FieldTraits<std::shared_ptr<AudioMixer>> {
  static const char* Name() { return "AudioMixer"; }
  static void Load(const nlohmann::json& j, std::shared_ptr<AudioMixer>& v, LoadContext&);
  static nlohmann::json Save(const std::shared_ptr<AudioMixer>& v, SaveContext&);
};

template <>
struct FieldTraits<Sprite> {
  static const char* Name() { return "Sprite"; }
  static void Load(const nlohmann::json& j, Sprite& v, LoadContext&);
  static nlohmann::json Save(const Sprite& v, SaveContext&);
};

// The resource path a clip was loaded from (empty for clips made in memory).
std::string ResourcePathOf(const AudioClip& clip);

}  // namespace engine
