// The voice pool and the mixer loop. The main thread sends Play/Stop through a lock-free queue
// and volumes through per-slot atomics; the audio thread reports a finished voice by storing
// its id in the slot, after which the main thread may drop the clip. Render() is real-time safe.
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kSlotBits = 16;
constexpr VoiceId kSlotMask = (VoiceId{1} << kSlotBits) - 1;

int CheckedVoiceCount(int maxVoices) {
  if (maxVoices < 1 || static_cast<VoiceId>(maxVoices) > kSlotMask)
    throw std::invalid_argument("AudioEngine: maxVoices must be within 1.." +
                                std::to_string(kSlotMask) + ", got " + std::to_string(maxVoices));
  return maxVoices;
}

int CheckedRate(int sampleRate) {
  if (sampleRate <= 0)
    throw std::invalid_argument("AudioEngine: sample rate must be positive, got " +
                                std::to_string(sampleRate));
  return sampleRate;
}

// Also maps NaN to 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

AudioEngine::AudioEngine(int sampleRate, int maxVoices)
    : sampleRate_(CheckedRate(sampleRate)),
      maxVoices_(CheckedVoiceCount(maxVoices)),
      held_(static_cast<std::size_t>(maxVoices_)),
      shared_(std::make_unique<SharedSlot[]>(static_cast<std::size_t>(maxVoices_))),
      voices_(static_cast<std::size_t>(maxVoices_)),
      commands_(static_cast<std::size_t>(maxVoices_) * 4) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::SetMixer(std::shared_ptr<AudioMixer> mixer) { mixer_ = std::move(mixer); }

bool AudioEngine::Send(const Command& command) {
  if (commands_.TryPush(command)) return true;
  // Cannot happen while the capacity bound holds; never wait for the audio thread here.
  Log::Error("AudioEngine: command queue full (" + std::to_string(commands_.capacity()) +
             " entries); command for voice " + std::to_string(command.id) + " dropped");
  return false;
}

VoiceId AudioEngine::Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group,
                          float volume) {
  if (!clip) throw std::invalid_argument("AudioEngine::Play: no clip given");
  if (clip->sampleRate() != sampleRate_)
    throw std::invalid_argument("AudioEngine::Play: clip '" + clip->name() + "' is at " +
                                std::to_string(clip->sampleRate()) + " Hz, expected " +
                                std::to_string(sampleRate_) + " Hz");
  if (group && (!mixer_ || !mixer_->Owns(group)))
    throw std::invalid_argument("AudioEngine::Play: group '" + group->path() +
                                "' is not part of the engine's mixer");
  if (!clip->ready() && undecoded_ == UndecodedClips::Wait) clip->WaitUntilDecoded();
  if (clip->failed()) throw std::invalid_argument(clip->error());

  ReleaseFinishedVoices();
  int slot = -1;
  for (int i = 0; i < maxVoices_; ++i) {
    const int candidate = (nextSlot_ + i) % maxVoices_;
    if (held_[candidate].id == kNoVoice) {
      slot = candidate;
      break;
    }
  }
  if (slot < 0) {
    Log::Error("AudioEngine: all " + std::to_string(maxVoices_) + " voices are busy; clip '" +
               clip->name() + "' not played");
    return kNoVoice;
  }
  nextSlot_ = (slot + 1) % maxVoices_;

  const VoiceId id = (nextSequence_++ << kSlotBits) | static_cast<VoiceId>(slot);
  // The volume is published before the command, so the audio thread sees it with the voice.
  shared_[slot].volume.store(Clamp01(volume), std::memory_order_relaxed);
  const bool waiting = !clip->ready();
  if (!waiting && !Send({CommandType::Play, slot, id, clip.get(), group})) return kNoVoice;

  HeldSlot& held = held_[slot];
  held.id = id;
  held.stopRequested = false;
  held.waitingForClip = waiting;
  held.group = group;
  held.clip = std::move(clip);
  held.mixer = group ? mixer_ : nullptr;
  return id;
}

void AudioEngine::Stop(VoiceId id) {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(maxVoices_)) return;
  HeldSlot& held = held_[slot];
  if (held.id != id || held.stopRequested) return;
  if (held.waitingForClip) {  // the audio thread never saw it
    held = HeldSlot{};
    return;
  }
  held.stopRequested = true;
  if (shared_[slot].finishedId.load(std::memory_order_acquire) != id)
    Send({CommandType::Stop, static_cast<int>(slot), id, nullptr, nullptr});
  ReleaseFinishedVoices();
}

void AudioEngine::SetVolume(VoiceId id, float volume) {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(maxVoices_)) return;
  if (held_[slot].id != id) return;
  shared_[slot].volume.store(Clamp01(volume), std::memory_order_relaxed);
}

bool AudioEngine::IsPlaying(VoiceId id) const {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(maxVoices_)) return false;
  const HeldSlot& held = held_[slot];
  return held.id == id && !held.stopRequested &&
         shared_[slot].finishedId.load(std::memory_order_acquire) != id;
}

void AudioEngine::ReleaseFinishedVoices() {
  for (int slot = 0; slot < maxVoices_; ++slot) {
    HeldSlot& held = held_[slot];
    if (held.id == kNoVoice) continue;
    if (held.waitingForClip) {
      if (held.clip->failed()) {
        Log::Error("AudioEngine: " + held.clip->error() + "; not played");
        held = HeldSlot{};
      } else if (held.clip->ready() && Send({CommandType::Play, slot, held.id, held.clip.get(), held.group})) {
        held.waitingForClip = false;
      }
      continue;
    }
    if (shared_[slot].finishedId.load(std::memory_order_acquire) != held.id) continue;
    held = HeldSlot{};  // the audio thread has let go: the clip may be freed here
  }
}

bool AudioEngine::HasVoicesWaitingForClips() const {
  return std::any_of(held_.begin(), held_.end(), [](const HeldSlot& h) { return h.waitingForClip; });
}

int AudioEngine::heldVoices() const {
  return static_cast<int>(std::count_if(held_.begin(), held_.end(),
                                        [](const HeldSlot& h) { return h.id != kNoVoice; }));
}

void AudioEngine::FinishVoice(Voice& voice, int slot) {
  // Release: every read of the clip's samples happens before the main thread may free it.
  shared_[slot].finishedId.store(voice.id, std::memory_order_release);
  voice = Voice{};
}

void AudioEngine::Render(float* out, int frames) {
  if (!out || frames <= 0) return;

  Command command;
  while (commands_.TryPop(command)) {
    Voice& voice = voices_[command.slot];
    if (command.type == CommandType::Play) {
      voice = Voice{command.id, command.clip->samples().data(), command.clip->frames(), 0,
                    command.group};
    } else if (voice.id == command.id) {
      FinishVoice(voice, command.slot);
    }
  }

  const std::size_t samples = static_cast<std::size_t>(frames) * 2;
  std::fill(out, out + samples, 0.0f);
  for (int slot = 0; slot < maxVoices_; ++slot) {
    Voice& voice = voices_[slot];
    if (voice.id == kNoVoice) continue;
    float gain = shared_[slot].volume.load(std::memory_order_relaxed);
    if (voice.group) gain *= voice.group->EffectiveGain();
    const std::int64_t count = std::min<std::int64_t>(frames, voice.frames - voice.position);
    const float* source = voice.samples + voice.position * 2;
    for (std::int64_t i = 0; i < count * 2; ++i) out[i] += source[i] * gain;
    voice.position += count;
    if (voice.position >= voice.frames) FinishVoice(voice, slot);
  }

  // A hard limit: loud mixes flatten at full scale instead of wrapping around.
  for (std::size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  framesRendered_.fetch_add(frames, std::memory_order_release);
}

}  // namespace engine
