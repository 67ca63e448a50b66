// Reads a sound file from its first frame to its end in blocks, the way every decode of a clip
// does it (its head, a cache entry, a streamed play, a loudness pass): decoded with libsndfile, at
// most the first two channels kept, non-finite samples silenced, resampled with libsamplerate to
// the mixer's rate as it goes, and held to the length the clip's header gave (silence pads a file
// that ends early, frames past it are dropped). The same file always gives the same frames,
// however it is cut into blocks. One reader belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ClipReader {
 public:
  // Opens `path` to give `frames` frames at `sampleRate`; throws AudioClipError naming the file.
  ClipReader(const std::string& path, int sampleRate, std::int64_t frames);
  ~ClipReader();
  ClipReader(const ClipReader&) = delete;
  ClipReader& operator=(const ClipReader&) = delete;

  // 1 or 2: the channels of every block.
  int channels() const { return kept_; }
  // Writes up to `maxFrames` frames (maxFrames * channels() floats) into `out` and answers how
  // many; 0 once the clip's length is reached. Throws AudioClipError when the file cannot be read.
  int Read(float* out, int maxFrames);
  // Reads and drops up to `frames` frames; answers how many.
  std::int64_t Skip(std::int64_t frames);
  // Frames given so far.
  std::int64_t position() const { return produced_; }
  std::int64_t frames() const { return frames_; }

 private:
  struct File;
  struct Resampler;
  // Reads the next block of the file into in_ after what is left of it; false at the file's end.
  bool Refill();

  std::string path_;
  std::int64_t frames_;
  std::int64_t produced_ = 0;
  int fileChannels_ = 0;
  int kept_ = 0;
  double ratio_ = 1.0;
  bool ended_ = false;  // the file gave its last frame
  std::unique_ptr<File> file_;
  std::unique_ptr<Resampler> resampler_;
  std::vector<float> raw_;  // one block as the file gives it
  std::vector<float> in_;   // kept channels, waiting for the resampler
  std::size_t inUsed_ = 0;  // frames of in_ already taken
  std::vector<float> skip_;
};

}  // namespace engine
