// The mixing graph: a fixed pool of voices, each playing one clip through a mixer group, mixed
// to interleaved stereo float. Render() belongs to the audio thread and never allocates, locks
// or waits; everything else is main-thread API, and the engine keeps each playing clip (and its
// group's mixer) alive until the audio thread has let go, then releases it on the main thread.
// The device calling Render() must be stopped or destroyed before the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SpscQueue.h"

namespace engine {

// Identifies one Play() call; never reused. The low 16 bits are the voice slot.
using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

// What Play does with a clip that is still being decoded: wait for it on the main thread (offline
// rendering, where game time must not slip), or start it as soon as it is ready (a real device,
// where the main thread must not block).
enum class UndecodedClips { Wait, StartWhenReady };

class AudioEngine {
 public:
  // maxVoices is the number of voices that can sound at once (1..65535).
  explicit AudioEngine(int sampleRate = 48000, int maxVoices = 64);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  int sampleRate() const { return sampleRate_; }
  int maxVoices() const { return maxVoices_; }

  // Main thread. Groups passed to Play() must come from this mixer. Voices already playing
  // keep their group (and the old mixer stays alive until they finish).
  void SetMixer(std::shared_ptr<AudioMixer> mixer);
  const std::shared_ptr<AudioMixer>& mixer() const { return mixer_; }

  // Main thread. See UndecodedClips; StartWhenReady by default.
  void SetUndecodedClips(UndecodedClips policy) { undecoded_ = policy; }
  // Main thread. Starts `clip` from its first frame at the next rendered sample, through
  // `group` (null: no group gain, straight to the output) at `volume` (kept within 0..1).
  // Returns kNoVoice, logging an error, when every voice is busy. Throws std::invalid_argument
  // for a null clip, a clip at another sample rate, or a group not in the current mixer.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group, float volume);
  // Main thread. Silences the voice from the next rendered sample; unknown or finished ids
  // are ignored.
  void Stop(VoiceId id);
  // Main thread. Applies from the next rendered buffer; kept within 0..1.
  void SetVolume(VoiceId id, float volume);
  // Main thread. True from Play() until Stop() or until a Render() has passed the clip's end.
  bool IsPlaying(VoiceId id) const;
  // Main thread. Drops the clips of voices the audio thread has finished with, and starts the
  // voices whose clips have finished decoding (or drops them, logging why, when decoding failed).
  // Play() and Stop() do this too; calling it once per frame frees clip memory promptly.
  void ReleaseFinishedVoices();
  // Main thread. True while a played voice waits for its clip to be decoded.
  bool HasVoicesWaitingForClips() const;
  // Main thread. Voices not yet released (playing, or finished but not yet collected).
  int heldVoices() const;

  // Audio thread. Writes `frames` stereo frames (2 * frames floats) into `out`: the sum of all
  // voices, each scaled by its volume and the gain of its group and every ancestor, clamped
  // to [-1, 1].
  void Render(float* interleavedStereoOut, int frames);
  // Any thread. Frames rendered since construction.
  std::int64_t framesRendered() const { return framesRendered_.load(std::memory_order_acquire); }

 private:
  enum class CommandType : std::uint8_t { Play, Stop };
  struct Command {
    CommandType type;
    int slot;
    VoiceId id;
    const AudioClip* clip;
    const AudioMixerGroup* group;
  };
  // Owned by the audio thread.
  struct Voice {
    VoiceId id = kNoVoice;
    const float* samples = nullptr;
    std::int64_t frames = 0;
    std::int64_t position = 0;
    const AudioMixerGroup* group = nullptr;
  };
  // Written by one thread, read by the other.
  struct SharedSlot {
    std::atomic<float> volume{0.0f};           // main -> audio
    std::atomic<VoiceId> finishedId{kNoVoice};  // audio -> main: the voice that has ended here
  };
  // Owned by the main thread: what keeps a voice's memory alive.
  struct HeldSlot {
    VoiceId id = kNoVoice;
    bool stopRequested = false;
    bool waitingForClip = false;  // played before its clip was decoded; not yet sent
    const AudioMixerGroup* group = nullptr;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioMixer> mixer;
  };

  void FinishVoice(Voice& voice, int slot);
  bool Send(const Command& command);

  int sampleRate_;
  int maxVoices_;
  std::shared_ptr<AudioMixer> mixer_;
  UndecodedClips undecoded_ = UndecodedClips::StartWhenReady;
  std::uint64_t nextSequence_ = 1;
  int nextSlot_ = 0;
  std::vector<HeldSlot> held_;
  std::unique_ptr<SharedSlot[]> shared_;
  std::vector<Voice> voices_;
  // Per slot at most three commands are ever unread (a late Stop for the voice that just ended
  // there, then Play and Stop for the next one), so a capacity of 4 * maxVoices never fills.
  SpscQueue<Command> commands_;
  std::atomic<std::int64_t> framesRendered_{0};
};

}  // namespace engine
