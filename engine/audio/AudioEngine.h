// The mixing graph: a fixed pool of voices, each playing one clip through a mixer group, mixed
// to interleaved stereo float and passed through the master limiter. A voice reads its clip's
// 16-bit head, then the rest from the clip cache (clips up to AudioClip::kStreamSeconds, read whole
// on their first play) or from a ring the stream worker feeds from the file (longer clips, and
// those the cache has no room for); the audio thread converts what it reads to stereo float in
// chunks of kChunkFrames, into scratch made with the engine, and plays silence for frames that have
// not arrived (logged once per play, on the main thread). A stop fades out over
// kRampSeconds; a change of a voice's volume or a group's gain ramps in a straight line over the
// buffer it lands in, or over kRampSeconds if the buffer is shorter, so that none clicks and a
// value changed once per frame (a fade) is spread evenly over the buffer. Render() belongs
// to the audio thread and never allocates, locks or waits; everything else is main-thread API,
// and the engine keeps each playing clip (and its group's mixer) alive until the audio thread
// has let go, then releases it on the main thread. While nothing sounds the device may stop
// calling Render() until the next Play (Silent, WaitWhileSilent). The device calling Render()
// must be stopped or destroyed before the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/CaptureInput.h"
#include "engine/audio/ClipCache.h"
#include "engine/audio/ClipStreamer.h"
#include "engine/audio/SpscQueue.h"

namespace engine {

// Identifies one Play() call; never reused. The low 17 bits are the voice slot.
using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

// What Play does with a clip that is still being decoded: wait for it on the main thread (offline
// rendering, where game time must not slip; the offline device then also waits for each voice's
// next buffer to be read, AwaitSources), or start it as soon as it is ready (a real device, where
// the main thread must not block, and a stream that falls behind plays silence).
enum class UndecodedClips { Wait, StartWhenReady };

class AudioEngine {
 public:
  // How long a stopped voice takes to fade out, and the shortest a gain change takes to arrive.
  static constexpr double kRampSeconds = 0.006;
  // The frames mixed in one pass: a buffer is mixed in chunks of this many.
  static constexpr int kChunkFrames = 256;
  // What the ring of a streamed play holds ahead of it.
  static constexpr double kStreamRingSeconds = 1.0;

  // maxVoices is the number of voices that can sound at once (1..65535). A stopped voice fades
  // out on the audio thread in a slot of its own (there are as many again for that), so its
  // fade counts toward no limit; only when more than maxVoices fade at once does a Play take
  // the slot of the oldest fade, cutting it short.
  explicit AudioEngine(int sampleRate = 48000, int maxVoices = 64);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  int sampleRate() const { return sampleRate_; }
  int maxVoices() const { return maxVoices_; }
  // kRampSeconds in frames.
  int rampFrames() const { return rampFrames_; }

  // Main thread. Groups passed to Play() must come from this mixer. Voices already playing
  // keep their group (and the old mixer stays alive until they finish).
  void SetMixer(std::shared_ptr<AudioMixer> mixer);
  const std::shared_ptr<AudioMixer>& mixer() const { return mixer_; }

  // Main thread. See UndecodedClips; StartWhenReady by default.
  void SetUndecodedClips(UndecodedClips policy) { undecoded_ = policy; }
  UndecodedClips undecodedClips() const { return undecoded_; }
  // Main thread. Starts `clip` from its first frame at the next rendered sample, through
  // `group` (null: no group gain, straight to the output) at `volume` (kept within 0..1) times
  // the clip's own gain() (not bounded by 1).
  // Returns kNoVoice, logging an error, when maxVoices voices are playing. Throws
  // std::invalid_argument for a null clip, a clip at another sample rate, or a group not in
  // the current mixer.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group, float volume);
  // Main thread. Play with a gain of this play alone (at least 0, not bounded by 1) on top of the
  // volume and the clip's gain; 1 is Play.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const AudioMixerGroup* group, float volume, float gain);
  // Main thread. The voice fades out from the next rendered sample over kRampSeconds (a voice
  // that has not sounded yet is dropped silently); it is no longer playing from this call on.
  // Unknown or finished ids are ignored.
  void Stop(VoiceId id);
  // Main thread. Kept within 0..1; the voice ramps to it in a straight line over the next
  // rendered buffer (at least kRampSeconds).
  void SetVolume(VoiceId id, float volume);
  // Main thread. True from Play() until Stop() or until a Render() has passed the clip's end.
  bool IsPlaying(VoiceId id) const;
  // Main thread. The frames of the voice's clip rendered so far (0 up to the clip's frames), as the
  // audio thread last published them after a buffer: 0 before its first buffer, and for an id the
  // engine no longer holds.
  std::int64_t PlayedFrames(VoiceId id) const;
  // Main thread. Drops the clips of voices the audio thread has finished with (fades included),
  // and starts the voices whose clips have finished decoding (or drops them, logging why, when
  // decoding failed). Play() and Stop() do this too; calling it once per frame frees clip memory
  // promptly.
  void ReleaseFinishedVoices();
  // Main thread. True while a played voice waits for its clip to be decoded.
  bool HasVoicesWaitingForClips() const;
  // Main thread, before Render, when the policy is UndecodedClips::Wait (offline rendering): waits
  // until every voice's next `frames` frames have been read from its file, so that game time never
  // runs ahead of a stream. Returns at once otherwise.
  void AwaitSources(int frames);

  // Main thread. The cap of the clip cache in bytes (ClipCache::kDefaultBytes unless set).
  void SetClipCacheBytes(std::size_t bytes) { cache_.SetCapacity(bytes); }
  const ClipCache& clipCache() const { return cache_; }
  // Main thread. Bytes of the rings of streamed plays the engine holds.
  std::size_t streamBytes() const;
  // Any thread. A test hook: the stream worker reads nothing while held (see ClipStreamer::Hold).
  void HoldStreams() { streamer_.Hold(); }
  void ResumeStreams() { streamer_.Resume(); }
  // Main thread. Voices not yet released (playing, fading out, or finished but not collected).
  int heldVoices() const;

  // Audio thread. Writes `frames` stereo frames (2 * frames floats) into `out`: the sum of all
  // voices, each scaled by its volume and the gain of its group and every ancestor, through the
  // master limiter (so no sample reaches full scale).
  void Render(float* interleavedStereoOut, int frames);
  // Any thread. The input (the microphone) that RenderSplit mixes into the call's half; null:
  // none. While one is set the engine is never Silent, so that the input keeps flowing. The input
  // must stay alive until it is replaced, or the engine goes.
  void SetCaptureInput(CaptureInput* input);
  // Audio thread. Writes `frames` frames of four channels (4 * frames floats) into `out`: the first
  // pair Render's mix (the person hears it), the second that mix with the capture input added,
  // through a limiter of its own (the call hears it), so that neither pair reaches full scale.
  void RenderSplit(float* interleavedQuadOut, int frames);
  // Audio thread. True when a Render now would mix nothing but silence: no voice sounds or
  // fades and no Play is queued. A device then need not call Render until a Play comes (it
  // keeps its place in time itself, so that sound starts as it would have).
  bool Silent() const;
  // Audio thread, before Render: while Silent() and `keepWaiting` holds, blocks without waking
  // up until a Play is queued or InterruptWait() is called. Returns at once otherwise.
  void WaitWhileSilent(const std::atomic<bool>& keepWaiting);
  // Any thread. Ends a WaitWhileSilent, for a device about to stop (clear its `keepWaiting`
  // first, so that it does not wait again).
  void InterruptWait();
  // Any thread. Render() calls since construction.
  std::int64_t renderCalls() const { return renderCalls_.load(std::memory_order_relaxed); }
  // Any thread. Frames rendered since construction.
  std::int64_t framesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
  // Any thread. When Render() last took a Play command, just before it mixed that voice's first
  // sample (steady clock, nanoseconds since its epoch; 0 before any), for timing lines.
  std::int64_t lastVoiceStartNs() const { return lastVoiceStartNs_.load(std::memory_order_relaxed); }

 private:
  struct PlayCommand {
    int slot;
    float gain;  // the play's own gain (where the padding before `id` would be)
    VoiceId id;
    const AudioClip* clip;
    const AudioMixerGroup* group;
    const ClipPcm* body;  // the rest of the clip from the cache, or
    StreamRing* ring;     // from the file
  };
  // Owned by the audio thread.
  struct Voice {
    VoiceId id = kNoVoice;
    const ClipPcm* head = nullptr;
    const ClipPcm* body = nullptr;
    StreamRing* ring = nullptr;
    std::int64_t frames = 0;
    std::int64_t position = 0;
    const AudioMixerGroup* group = nullptr;
    float clipGain = 1.0f;  // the clip's own gain when the voice started times the play's, outside its volume
    // The gain ramps from `from` to `target` over rampLength frames, rampPos of them done
    // (rampPos >= rampLength: none running, the gain is `target`): a quarter cosine for a stop, a
    // straight line for a change of volume or group gain.
    float from = 0.0f;
    float target = 0.0f;
    int rampPos = 0;
    int rampLength = 0;
    bool linear = false;
    bool stopping = false;
    bool starved = false;  // played silence because its frames had not arrived
    bool ended = false;    // within this buffer: mixed to its end
  };
  // Written by one thread, read by the other.
  struct SharedSlot {
    std::atomic<float> volume{0.0f};            // main -> audio
    std::atomic<VoiceId> stopId{kNoVoice};      // main -> audio: the voice asked to stop here
    std::atomic<VoiceId> fadingId{kNoVoice};    // audio -> main: the voice fading out here
    std::atomic<VoiceId> finishedId{kNoVoice};  // audio -> main: the last voice that ended here
    std::atomic<VoiceId> starvedId{kNoVoice};   // audio -> main: a voice here played silence for want of frames
  };
  // Owned by the main thread: what keeps a voice's memory alive.
  struct HeldSlot {
    VoiceId id = kNoVoice;
    bool stopRequested = false;
    bool waitingForClip = false;  // played before its clip was decoded; not yet sent
    bool starvedLogged = false;
    float gain = 1.0f;            // the play's own gain, sent with it
    std::uint64_t stopOrder = 0;  // the order of stops, to find the oldest fade
    const AudioMixerGroup* group = nullptr;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<ClipPcm> body;
    std::shared_ptr<StreamRing> ring;
    std::shared_ptr<AudioMixer> mixer;
  };
  // A fade whose slot a Play took: its clip is held until the audio thread has cut it.
  struct Retired {
    int slot;
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<ClipPcm> body;
    std::shared_ptr<StreamRing> ring;
    std::shared_ptr<AudioMixer> mixer;
  };

  void ReleaseFinished();
  // Gives a decoded clip's voice where the rest of the clip comes from, and sends it; false, the
  // slot cleared, if it cannot be sent.
  bool Start(int slot, HeldSlot& held);
  // False, logging why, if the queue is full.
  bool Send(const PlayCommand& command);
  bool Finished(int slot, VoiceId id) const;
  // Audio thread.
  void TakeCommands();
  // Once a buffer: takes a stop and the voice's target gain; true when it was stopped before it
  // sounded (it ends now).
  bool BeginBuffer(Voice& voice, int slot, int frames);
  // Converts the voice's next `frames` frames into `dst` (stereo float), silence for any that
  // have not arrived.
  void Fill(Voice& voice, int slot, float* dst, int frames);
  // Mixes what it can of one chunk at once and queues a voice at a constant gain over the whole
  // chunk in the batch; true when the voice ends with this chunk (FinishVoice, after the buffer).
  bool MixVoice(Voice& voice, int slot, float* out, int frames);
  void MixBatch(float* out, int frames);
  // Where the voice's gain stands now, within any ramp.
  float CurrentGain(const Voice& voice) const;
  // A ramp from the current gain to `target`: a stop's quarter cosine over rampFrames_, or
  // (linear) a straight line over `length` frames.
  void BeginRamp(Voice& voice, float target, bool linear = false, int length = 0) const;
  void FinishVoice(Voice& voice, int slot);
  // After each buffer: every voice's position, for PlayedFrames.
  void PublishPlayed();

  int sampleRate_;
  int maxVoices_;
  int slots_;
  int rampFrames_;
  std::shared_ptr<AudioMixer> mixer_;
  UndecodedClips undecoded_ = UndecodedClips::StartWhenReady;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t stopCount_ = 0;
  int nextSlot_ = 0;
  std::vector<HeldSlot> held_;
  std::vector<Retired> retired_;
  std::unique_ptr<SharedSlot[]> shared_;
  // The ramp's shape, 0 to 1 over rampFrames_ + 1 points, each value twice (left, right).
  std::vector<float> rampShape_;
  std::vector<Voice> voices_;
  int activeVoices_ = 0;  // audio thread: voices in voices_
  // Audio thread, one buffer's: the voices left to mix (samples, gain) and those that end.
  std::vector<const float*> batch_;
  std::vector<float> batchGains_;
  int batchSize_ = 0;
  std::vector<int> ending_;
  // Audio thread: each slot's chunk converted to stereo float.
  std::vector<float> scratch_;
  AudioLimiter limiter_;
  // A slot takes a Play only once the audio thread has taken the slot's previous one (it has
  // reported that voice finished or fading), so at most one Play per slot is ever unread.
  SpscQueue<PlayCommand> commands_;
  // audio -> main, per slot: the position of the voice `id` after the last buffer. The frames are
  // stored before the id (release), so a reader that finds its id reads that voice's frames.
  struct PlayedSlot {
    std::atomic<VoiceId> id{kNoVoice};
    std::atomic<std::int64_t> frames{0};
  };
  std::unique_ptr<PlayedSlot[]> played_;
  std::atomic<std::int64_t> framesRendered_{0};
  std::atomic<std::int64_t> lastVoiceStartNs_{0};
  std::atomic<std::int64_t> renderCalls_{0};
  // Bumped, with a notify, after each Play is queued and by InterruptWait: what WaitWhileSilent
  // waits on.
  std::atomic<std::uint32_t> wakeSignal_{0};
  // RenderSplit's: the input, a buffer's two stereo halves in pieces of kSplitFrames, and the
  // call's limiter.
  static constexpr int kSplitFrames = 1024;
  std::atomic<CaptureInput*> capture_{nullptr};
  std::vector<float> splitBoard_;
  std::vector<float> splitCall_;
  AudioLimiter callLimiter_;
  ClipCache cache_;
  // Last: its worker stops before the rest goes.
  ClipStreamer streamer_;
};

}  // namespace engine
