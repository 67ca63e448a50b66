// A sound decoded once into memory: interleaved stereo float PCM at the mixer's sample rate.
// A clip is immutable after construction, so one instance may be shared (through shared_ptr)
// by any number of voices and read from the audio thread while the main thread holds it.
#pragma once

#include <cstdint>
#include <memory>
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

  // Builds a clip from PCM already in memory (generated sounds, tests): `interleaved` holds
  // frames of `channels` samples (1 or 2) at `sourceRate`, resampled to `sampleRate`.
  // Throws AudioClipError naming `name` for a bad channel count or rate.
  static std::shared_ptr<const AudioClip> FromSamples(const std::string& name,
                                                      std::span<const float> interleaved,
                                                      int channels, int sourceRate,
                                                      int sampleRate = 48000);

  // The file path, or the name given to FromSamples.
  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int sourceSampleRate() const { return sourceSampleRate_; }
  int sourceChannels() const { return sourceChannels_; }
  // Number of stereo frames at sampleRate().
  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size() / 2); }
  // Duration in seconds.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  // Interleaved stereo: left, right, left, right, ...
  const std::vector<float>& samples() const { return samples_; }

 private:
  AudioClip(std::string name, std::vector<float> stereo, int sampleRate, int sourceRate,
            int sourceChannels);

  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
  int sourceSampleRate_;
  int sourceChannels_;
};

}  // namespace engine
