// A component that plays one clip through a mixer group on the current context's AudioEngine (with
// none, Play does nothing). `Play` restarts the clip from its beginning; the source stops when it is
// disabled or destroyed. Main thread only.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Behaviour {
 public:
  std::shared_ptr<const AudioClip> clip;
  const AudioMixerGroup* outputAudioMixerGroup = nullptr;

  float volume() const { return volume_; }
  // Kept within 0..1; applies to a sounding play at once.
  void SetVolume(float volume);

  // The gain of this source's plays alone (at least 0, not bounded by 1), outside the 0..1 volume
  // and on top of the clip's own gain; it takes effect at the next Play.
  float gain() const { return gain_; }
  void SetGain(float gain);

  void Play();
  void Stop();
  // False once the clip has run out, even before anyone notices.
  bool isPlaying() const;
  // Seconds of the clip the current play has rendered (AudioEngine::PlayedFrames): 0 before its
  // first buffer and without a play; each Play starts again from 0.
  double playedSeconds() const;

  // For TypeRegistry::Register. A template, so that audio does not depend on the resource loader:
  // the clip field is read by engine/resources, which the registering code includes.
  static void Describe(auto& type) { type.Field("clip", &AudioSource::clip); }

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  float volume_ = 1.0f;
  float gain_ = 1.0f;
  VoiceId voice_ = kNoVoice;
};

}  // namespace engine
