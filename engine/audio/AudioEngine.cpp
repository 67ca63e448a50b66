// The engine's main-thread half: the voice pool's bookkeeping. Plays go to the audio thread
// through a lock-free queue, stops and volumes through per-slot atomics; the audio thread reports
// a voice fading or finished by storing its id in the slot, after which the main thread may take
// the slot again or drop the clip. The audio thread's half is AudioEngineRender.cpp.
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kSlotBits = 17;
constexpr VoiceId kSlotMask = (VoiceId{1} << kSlotBits) - 1;
constexpr int kMaxVoices = 65535;

int CheckedVoiceCount(int maxVoices) {
  if (maxVoices < 1 || maxVoices > kMaxVoices)
    throw std::invalid_argument("AudioEngine: maxVoices must be within 1.." + std::to_string(kMaxVoices) + ", got " +
                                std::to_string(maxVoices));
  return maxVoices;
}

int CheckedRate(int sampleRate) {
  if (sampleRate <= 0)
    throw std::invalid_argument("AudioEngine: sample rate must be positive, got " + std::to_string(sampleRate));
  return sampleRate;
}

// Also maps NaN to 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// A quarter cosine, 0 to 1: it leaves the old gain with zero slope, and a sine faded out with it
// steps no more than it does on its own if its quarter period is at most the ramp (from 42 Hz
// up at 6 ms).
std::vector<float> RampShape(int frames) {
  std::vector<float> shape(static_cast<std::size_t>(frames + 1) * 2);
  for (int i = 0; i <= frames; ++i) {
    const double s = i == frames ? 1.0 : 1.0 - std::cos(std::numbers::pi / 2 * i / frames);
    shape[static_cast<std::size_t>(i) * 2] = shape[static_cast<std::size_t>(i) * 2 + 1] = static_cast<float>(s);
  }
  return shape;
}

}  // namespace

AudioEngine::AudioEngine(int sampleRate, int maxVoices)
    : sampleRate_(CheckedRate(sampleRate)),
      maxVoices_(CheckedVoiceCount(maxVoices)),
      slots_(2 * maxVoices_),
      rampFrames_(std::max(1, static_cast<int>(std::lround(kRampSeconds * sampleRate_)))),
      held_(static_cast<std::size_t>(slots_)),
      shared_(std::make_unique<SharedSlot[]>(static_cast<std::size_t>(slots_))),
      rampShape_(RampShape(rampFrames_)),
      voices_(static_cast<std::size_t>(slots_)),
      batch_(static_cast<std::size_t>(slots_)),
      batchGains_(static_cast<std::size_t>(slots_)),
      ending_(static_cast<std::size_t>(slots_)),
      scratch_(static_cast<std::size_t>(slots_) * kChunkFrames * 2),
      limiter_(sampleRate_),
      commands_(static_cast<std::size_t>(slots_)),
      played_(std::make_unique<PlayedSlot[]>(static_cast<std::size_t>(slots_))),
      splitBoard_(static_cast<std::size_t>(kSplitFrames) * 2),
      splitCall_(static_cast<std::size_t>(kSplitFrames) * 2),
      callLimiter_(sampleRate_) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::SetMixer(std::shared_ptr<AudioMixer> mixer) { mixer_ = std::move(mixer); }

bool AudioEngine::Send(const PlayCommand& command) {
  if (commands_.TryPush(command)) {
    InterruptWait();  // the queued Play ends a device's wait for sound
    return true;
  }
  // Cannot happen: a slot takes a Play only after the audio thread has taken its last one.
  Log::Error("AudioEngine: command queue full (" + std::to_string(commands_.capacity()) + " entries); clip '" +
             command.clip->name() + "' not played");
  return false;
}

VoiceId AudioEngine::Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group, float volume) {
  return Play(std::move(clip), group, volume, 1.0f);
}

VoiceId AudioEngine::Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group, float volume,
                          float gain) {
  if (!clip) throw std::invalid_argument("AudioEngine::Play: no clip given");
  if (clip->sampleRate() != sampleRate_)
    throw std::invalid_argument("AudioEngine::Play: clip '" + clip->name() + "' is at " +
                                std::to_string(clip->sampleRate()) + " Hz, expected " + std::to_string(sampleRate_) +
                                " Hz");
  if (group && (!mixer_ || !mixer_->Owns(group)))
    throw std::invalid_argument("AudioEngine::Play: group '" + group->path() + "' is not part of the engine's mixer");
  if (!clip->ready() && undecoded_ == UndecodedClips::Wait) clip->WaitUntilDecoded();
  if (clip->failed()) throw std::invalid_argument(clip->error());

  ReleaseFinished();
  int live = 0;
  int freeSlot = -1;
  int oldestFade = -1;
  for (int i = 0; i < slots_; ++i) {
    const int candidate = nextSlot_ + i < slots_ ? nextSlot_ + i : nextSlot_ + i - slots_;
    const HeldSlot& held = held_[candidate];
    if (held.id == kNoVoice) {
      if (freeSlot < 0) freeSlot = candidate;
    } else if (!held.stopRequested) {
      ++live;
    } else if (shared_[candidate].fadingId.load(std::memory_order_acquire) == held.id &&
               (oldestFade < 0 || held.stopOrder < held_[oldestFade].stopOrder)) {
      oldestFade = candidate;
    }
  }
  if (live >= maxVoices_) {
    Log::Error("AudioEngine: all " + std::to_string(maxVoices_) + " voices are busy; clip '" + clip->name() +
               "' not played");
    return kNoVoice;
  }
  const int slot = freeSlot >= 0 ? freeSlot : oldestFade;
  if (slot < 0) {
    // Only when more than maxVoices voices were stopped since the audio thread last rendered.
    Log::Error("AudioEngine: every voice slot holds a voice stopped but not yet fading; clip '" + clip->name() +
               "' not played");
    return kNoVoice;
  }
  nextSlot_ = slot + 1 < slots_ ? slot + 1 : 0;
  HeldSlot& held = held_[slot];
  if (held.id != kNoVoice)  // the oldest fade, cut short when the audio thread takes this Play
    retired_.push_back(
        {slot, held.id, std::move(held.clip), std::move(held.body), std::move(held.ring), std::move(held.mixer)});

  const VoiceId id = (nextSequence_++ << kSlotBits) | static_cast<VoiceId>(slot);
  // The volume is published before the command, so the audio thread sees it with the voice.
  shared_[slot].volume.store(Clamp01(volume), std::memory_order_relaxed);
  const bool waiting = !clip->ready();
  held = HeldSlot{};
  held.id = id;
  held.waitingForClip = waiting;
  held.group = group;
  held.gain = std::isfinite(gain) && gain > 0.0f ? gain : 0.0f;
  held.clip = std::move(clip);
  held.mixer = group ? mixer_ : nullptr;
  if (waiting) {
    Log::Debug("AudioEngine: clip '" + held.clip->name() + "' is still decoding; it plays once decoded");
  } else if (!Start(slot, held)) {
    return kNoVoice;
  }
  return id;
}

bool AudioEngine::Start(int slot, HeldSlot& held) {
  const auto& clip = held.clip;
  if (!clip->whole()) {
    if (!clip->streamed()) {
      bool fresh = false;
      held.body = cache_.Acquire(clip, fresh);
      if (fresh) streamer_.Fill(clip, held.body);
    }
    if (!held.body) {  // a long clip, or one the cache has no room for
      const auto head = clip->head()->frames;
      const auto capacity = std::max<std::int64_t>(std::llround(kStreamRingSeconds * sampleRate_), kChunkFrames);
      held.ring = std::make_shared<StreamRing>(clip->channels(), head, clip->frames(), capacity);
      streamer_.Stream(clip, held.ring);
    }
  }
  if (!Send({slot, held.gain, held.id, clip.get(), held.group, held.body.get(), held.ring.get()})) {
    held = HeldSlot{};
    return false;
  }
  held.waitingForClip = false;
  return true;
}

void AudioEngine::Stop(VoiceId id) {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(slots_)) return;
  HeldSlot& held = held_[slot];
  if (held.id != id || held.stopRequested) return;
  if (held.waitingForClip) {  // the audio thread never saw it
    held = HeldSlot{};
    return;
  }
  held.stopRequested = true;
  held.stopOrder = ++stopCount_;
  shared_[slot].stopId.store(id, std::memory_order_release);
  ReleaseFinished();
}

void AudioEngine::SetVolume(VoiceId id, float volume) {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(slots_)) return;
  if (held_[slot].id != id || held_[slot].stopRequested) return;
  shared_[slot].volume.store(Clamp01(volume), std::memory_order_relaxed);
}

bool AudioEngine::IsPlaying(VoiceId id) const {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(slots_)) return false;
  const HeldSlot& held = held_[slot];
  return held.id == id && !held.stopRequested && !Finished(static_cast<int>(slot), id);
}

std::int64_t AudioEngine::PlayedFrames(VoiceId id) const {
  const VoiceId slot = id & kSlotMask;
  if (id == kNoVoice || slot >= static_cast<VoiceId>(slots_) || held_[slot].id != id) return 0;
  // The slot takes no other voice while it holds this one, so the frames read after its id are its own.
  const PlayedSlot& played = played_[slot];
  if (played.id.load(std::memory_order_acquire) != id) return 0;
  return played.frames.load(std::memory_order_relaxed);
}

// Ids in one slot only grow, and a voice ends before the next one in its slot starts, so the
// slot's last finished id at or past `id` means that voice is done.
bool AudioEngine::Finished(int slot, VoiceId id) const {
  return shared_[slot].finishedId.load(std::memory_order_acquire) >= id;
}

void AudioEngine::ReleaseFinished() {
  for (int slot = 0; slot < slots_; ++slot) {
    HeldSlot& held = held_[slot];
    if (held.id == kNoVoice) continue;
    if (held.waitingForClip) {
      if (held.clip->failed()) {
        Log::Error("AudioEngine: " + held.clip->error() + "; not played");
        held = HeldSlot{};
      } else if (held.clip->ready()) {
        const std::string name = held.clip->name();
        if (Start(slot, held)) Log::Debug("AudioEngine: clip '" + name + "' decoded; its waiting play starts now");
      }
      continue;
    }
    const bool failed = (held.ring && held.ring->failed.load(std::memory_order_acquire)) ||
                        (held.body && held.body->failed.load(std::memory_order_acquire));
    if (!held.starvedLogged && !failed && shared_[slot].starvedId.load(std::memory_order_acquire) == held.id) {
      // The worker logs a file it cannot read; a slow one is told here, once per play.
      held.starvedLogged = true;
      Log::Error("AudioEngine: clip '" + held.clip->name() +
                 "' was not read from its file in time; the play has a gap of silence");
    }
    // The audio thread has let go: the clip may be freed here.
    if (Finished(slot, held.id)) held = HeldSlot{};
  }
  std::erase_if(retired_, [this](const Retired& r) { return Finished(r.slot, r.id); });
}

void AudioEngine::ReleaseFinishedVoices() { ReleaseFinished(); }

bool AudioEngine::HasVoicesWaitingForClips() const {
  return std::any_of(held_.begin(), held_.end(), [](const HeldSlot& h) { return h.waitingForClip; });
}

void AudioEngine::AwaitSources(int frames) {
  if (undecoded_ != UndecodedClips::Wait) return;
  const auto covered = [this, frames] {
    for (int slot = 0; slot < slots_; ++slot) {
      const HeldSlot& held = held_[slot];
      if (held.id == kNoVoice || held.waitingForClip || Finished(slot, held.id)) continue;
      if (held.body && !held.body->complete() && !held.body->failed.load(std::memory_order_acquire)) return false;
      if (held.ring && !held.ring->failed.load(std::memory_order_acquire)) {
        // No more than the ring holds: a buffer longer than the ring is read as far as it goes.
        const auto ahead = std::min<std::int64_t>(frames, held.ring->capacity);
        const auto needed = std::min(held.ring->read.load(std::memory_order_acquire) + ahead, held.ring->frames);
        if (held.ring->written.load(std::memory_order_acquire) < needed) return false;
      }
    }
    return true;
  };
  if (!covered()) streamer_.WaitUntil(covered);
}

std::size_t AudioEngine::streamBytes() const {
  std::size_t bytes = 0;
  for (const auto& held : held_)
    if (held.ring) bytes += held.ring->bytes();
  for (const auto& retired : retired_)
    if (retired.ring) bytes += retired.ring->bytes();
  return bytes;
}

void AudioEngine::InterruptWait() {
  // Release: a waiter that sees the new value also sees the Play queued before it.
  wakeSignal_.fetch_add(1, std::memory_order_release);
  wakeSignal_.notify_all();
}

int AudioEngine::heldVoices() const {
  return static_cast<int>(retired_.size()) +
         static_cast<int>(
             std::count_if(held_.begin(), held_.end(), [](const HeldSlot& h) { return h.id != kNoVoice; }));
}

}  // namespace engine
