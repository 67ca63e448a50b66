// A sound at the mixer's sample rate, kept as 16-bit PCM in its own channel count (mono stays
// mono; of more channels the first two are kept) and sounded as stereo float by the mixer. A clip
// is either held whole in memory when it is made (Load, FromSamples) or opened first and decoded
// later on any thread (Open, then Decode): an opened clip knows its length from the file's header
// at once, and Decode reads only its head, the first kHeadSeconds, so that a play sounds at once
// while the engine reads the rest (from its clip cache, or streamed from the file for clips longer
// than kStreamSeconds). The head never changes once ready() answers true, so one instance may be
// shared (through shared_ptr) by any number of voices and read from the audio thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/ClipPcm.h"

namespace engine {

// A file that cannot be opened or decoded; the message names the file and the reason.
class AudioClipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ClipReader;

class AudioClip {
 public:
  // The head every opened clip keeps in memory, ready with the clip: 0.1 s covers the time the
  // engine's stream worker takes to open the file and give the first block of the rest (a few
  // milliseconds, a disk's seek included), and costs 19 KB a stereo clip. While the heads of all
  // clips hold kHeadBudgetBytes, the heads decoded after are kShortHeadSeconds: 5,000 stereo clips
  // take 94 MB, 20,000 take 240 MB.
  static constexpr double kHeadSeconds = 0.1;
  static constexpr double kShortHeadSeconds = 0.05;
  static constexpr std::size_t kHeadBudgetBytes = std::size_t{96} << 20;
  // Clips longer than this are streamed from their file at every play; shorter ones are read
  // whole into the engine's clip cache on their first play.
  static constexpr double kStreamSeconds = 20.0;

  // Decodes `path` whole with libsndfile (any container/codec this build of it reads: WAV, FLAC,
  // Ogg Vorbis, Opus, MP3, ...), resampled to `sampleRate`, and keeps it in memory.
  // Throws AudioClipError on failure, or if the file holds no audio frames.
  static std::shared_ptr<const AudioClip> Load(const std::string& path, int sampleRate = 48000);
  // Reads only the header of `path` now (throwing AudioClipError for a file that cannot be opened
  // or holds no frames) and returns a clip whose length is known; Decode() then reads its head.
  // Any thread.
  static std::shared_ptr<AudioClip> Open(const std::string& path, int sampleRate = 48000);
  // Reads an opened clip's head, once; any thread. Afterwards the clip is ready or has failed.
  // `beforeReady`, when given, runs on the decoding thread with the head in place but before the
  // clip is ready (a loudness measurement over ReadBlocks that sets the gain, say); what it throws
  // is logged and leaves the clip ready.
  void Decode(const std::function<void(AudioClip&)>& beforeReady = {});
  // True once the clip may be played (always for Load and FromSamples).
  bool ready() const { return state_.load(std::memory_order_acquire) == State::Ready; }
  // True when decoding failed; error() says why.
  bool failed() const { return state_.load(std::memory_order_acquire) == State::Failed; }
  std::string error() const;
  // Blocks until the clip is ready or has failed.
  void WaitUntilDecoded() const;
  // Marks an opened clip that will never be decoded as failed with `reason`.
  void Abandon(const std::string& reason);

  // Builds a clip from PCM already in memory (generated sounds, tests): `interleaved` holds
  // frames of `channels` samples (1 or 2) at `sourceRate`, resampled to `sampleRate`.
  // Throws AudioClipError naming `name` for a bad channel count or rate.
  static std::shared_ptr<const AudioClip> FromSamples(const std::string& name, std::span<const float> interleaved,
                                                      int channels, int sourceRate, int sampleRate = 48000);

  // The file path, or the name given to FromSamples.
  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int sourceSampleRate() const { return sourceSampleRate_; }
  int sourceChannels() const { return sourceChannels_; }
  // The channels the clip is kept in: 1 or 2.
  int channels() const { return sourceChannels_ > 2 ? 2 : sourceChannels_; }
  // Number of frames at sampleRate(), known before an opened clip is decoded.
  std::int64_t frames() const { return frames_; }
  // A linear gain on top of every play's 0..1 volume (the even loudness of a folder board), 1
  // unless set; not bounded by 1 (the master limiter keeps the sum below full scale). Any
  // thread; a play takes the value the clip has when it starts, so set it before the clip is
  // ready (when it is opened, or in Decode's `beforeReady`).
  float gain() const { return gain_.load(std::memory_order_relaxed); }
  void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }

  // Duration in seconds.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }

  // Once ready: the first frames (all of them when whole()), complete.
  const ClipPcm* head() const { return head_.get(); }
  // Once ready: true when the head holds the whole clip (made in memory, or no longer than a head).
  bool whole() const { return head_ && head_->frames >= frames_; }
  // True when the clip's plays are streamed from its file rather than read into the cache.
  bool streamed() const { return static_cast<double>(frames_) > kStreamSeconds * sampleRate_; }
  // Bytes the clip itself holds (its head, or all of it).
  std::size_t bytesHeld() const { return head_ ? head_->bytes() : 0; }
  // Bytes of the heads of every opened clip there is, in this process. Any thread.
  static std::size_t headBytes();

  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Reads the clip from its first frame on the calling thread, handing `block` successive blocks
  // of float samples at sampleRate() in channels() channels, as decoded (before they are kept as
  // 16-bit); `block` answers false to stop. Keeps nothing. Throws AudioClipError.
  void ReadBlocks(const std::function<bool(std::span<const float>)>& block) const;
  // A reader of the clip's file from its first frame (see ClipReader); null for a clip made in
  // memory. Throws AudioClipError.
  std::unique_ptr<ClipReader> OpenReader() const;
  // The whole clip as every play sounds it before its gain: interleaved stereo, each kept 16-bit
  // sample scaled to float (mono on both sides). Reads the file now unless whole(). Once ready.
  std::vector<float> StereoSamples() const;

 private:
  enum class State { Pending, Ready, Failed };

  AudioClip(std::string name, std::int64_t frames, int sampleRate, int sourceRate, int sourceChannels);
  void Finish(State state, std::string error);

  std::string name_;
  std::shared_ptr<ClipPcm> head_;  // set before ready, never after
  std::int64_t frames_ = 0;
  int sampleRate_;
  int sourceSampleRate_;
  int sourceChannels_;
  std::atomic<State> state_{State::Ready};
  std::atomic<float> gain_{1.0f};
  mutable std::mutex mutex_;  // guards error_ and the wait
  mutable std::condition_variable decoded_;
  std::string error_;
  bool inMemory_ = false;     // made by FromSamples: there is no file to read
  bool headCounted_ = false;  // the head is counted in headBytes()
};

}  // namespace engine
