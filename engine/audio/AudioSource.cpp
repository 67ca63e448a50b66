// AudioSource on top of the mixing engine's voices.
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace engine {

void AudioSource::SetVolume(float volume) {
  auto* audio = Service<AudioEngine>();
  // Stored even when nothing is playing, so that the next Play starts with it.
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (audio && voice_ != kNoVoice) audio->SetVolume(voice_, volume_);
}

// NaN, infinities and negative values all become 0, which is silence.
void AudioSource::SetGain(float gain) { gain_ = std::isfinite(gain) && gain > 0.0f ? gain : 0.0f; }

void AudioSource::Play() {
  // Ends the previous voice and clears voice_, so if the new play fails the source is left with no
  // voice instead of the old one.
  Stop();
  auto* audio = Service<AudioEngine>();
  if (!audio || !clip) return;
  try {
    voice_ = audio->Play(clip, outputAudioMixerGroup, volume_, gain_);
    Log::Debug("AudioSource '" + gameObject()->name() + "' plays " + clip->name());
  } catch (const std::exception& e) {
    Log::Error("AudioSource on '" + gameObject()->path() + "' cannot play: " + e.what());
  }
}

void AudioSource::Stop() {
  auto* audio = Service<AudioEngine>();
  if (audio && voice_ != kNoVoice) audio->Stop(voice_);
  voice_ = kNoVoice;
}

bool AudioSource::isPlaying() const {
  const auto* audio = Service<AudioEngine>();
  // voice_ keeps its value after the clip runs out, so the engine has to be asked.
  return audio && voice_ != kNoVoice && audio->IsPlaying(voice_);
}

double AudioSource::playedSeconds() const {
  const auto* audio = Service<AudioEngine>();
  if (!audio || voice_ == kNoVoice) return 0.0;
  // Converting first keeps the fraction: 24000 frames at 48000 Hz give 0.5.
  return static_cast<double>(audio->PlayedFrames(voice_)) / audio->sampleRate();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
