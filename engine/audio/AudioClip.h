// A sound decoded once into memory: interleaved stereo float PCM at the mixer's sample rate.
// A clip is either decoded when it is made (Load, FromSamples) or opened first and decoded later
// on any thread (Open, then Decode): an opened clip knows its length from the file's header at
// once, and its samples may be read only once ready() answers true. The samples never change
// after that, so one instance may be shared (through shared_ptr) by any number of voices and read
// from the audio thread while the main thread holds it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A file that cannot be opened or decoded; the message names the file and the reason.
class AudioClipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioClip {
 public:
  // Decodes `path` with libsndfile (any container/codec this build of it reads: WAV, FLAC,
  // Ogg Vorbis, Opus, MP3, ...) and resamples it to `sampleRate`. Mono is duplicated to both
  // sides; of more than two channels the first two (front left, front right) are kept.
  // Throws AudioClipError on failure, or if the file holds no audio frames.
  static std::shared_ptr<const AudioClip> Load(const std::string& path, int sampleRate = 48000);
  // Reads only the header of `path` now (throwing AudioClipError for a file that cannot be opened
  // or holds no frames) and returns a clip whose length is known; Decode() then fills it in.
  static std::shared_ptr<AudioClip> Open(const std::string& path, int sampleRate = 48000);
  // Decodes an opened clip, once; any thread. Afterwards the clip is ready or has failed.
  // `beforeReady`, when given, runs on the decoding thread with the samples in place but before
  // the clip is ready (a loudness measurement that sets the gain, say); what it throws is logged
  // and leaves the clip ready as decoded.
  void Decode(const std::function<void(AudioClip&)>& beforeReady = {});
  // True once the samples may be read (always for Load and FromSamples).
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
  // Number of stereo frames at sampleRate(), known before an opened clip is decoded.
  std::int64_t frames() const { return frames_; }
  // A linear gain on top of every play's 0..1 volume (the even loudness of a folder board), 1
  // unless set; not bounded by 1 (the master limiter keeps the sum below full scale). Any
  // thread; a play takes the value the clip has when it starts, so set it before the clip is
  // ready (when it is opened, or in Decode's `beforeReady`).
  float gain() const { return gain_.load(std::memory_order_relaxed); }
  void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }

  // Duration in seconds.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  // Interleaved stereo: left, right, left, right, ... (frames() of them once ready; empty before).
  const std::vector<float>& samples() const { return samples_; }

 private:
  enum class State { Pending, Ready, Failed };

  AudioClip(std::string name, std::vector<float> stereo, int sampleRate, int sourceRate, int sourceChannels);
  AudioClip(std::string name, std::int64_t frames, int sampleRate, int sourceRate, int sourceChannels);
  void Finish(State state, std::string error);

  std::string name_;
  std::vector<float> samples_;
  std::int64_t frames_ = 0;
  int sampleRate_;
  int sourceSampleRate_;
  int sourceChannels_;
  std::atomic<State> state_{State::Ready};
  std::atomic<float> gain_{1.0f};
  mutable std::mutex mutex_;  // guards error_ and the wait
  mutable std::condition_variable decoded_;
  std::string error_;
};

}  // namespace engine
