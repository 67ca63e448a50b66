// AudioSource on top of the mixing engine's voices.
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {
AudioEngine* gAudio = nullptr;
}  // namespace

void AudioSource::SetAudioEngine(AudioEngine* engine) { gAudio = engine; }
AudioEngine* AudioSource::audioEngine() { return gAudio; }

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (gAudio && voice_ != kNoVoice) gAudio->SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  Stop();
  if (!gAudio || !clip) return;
  try {
    voice_ = gAudio->Play(clip, outputAudioMixerGroup, volume_);
    Log::Debug("AudioSource '" + gameObject()->name() + "' plays " + clip->name());
  } catch (const std::exception& e) {
    Log::Error("AudioSource on '" + gameObject()->path() + "' cannot play: " + e.what());
  }
}

void AudioSource::Stop() {
  if (gAudio && voice_ != kNoVoice) gAudio->Stop(voice_);
  voice_ = kNoVoice;
}

bool AudioSource::isPlaying() const { return gAudio && voice_ != kNoVoice && gAudio->IsPlaying(voice_); }

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
