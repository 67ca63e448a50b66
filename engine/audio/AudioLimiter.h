// The limiter on the engine's master output: samples up to kThreshold pass untouched (bit for
// bit); louder frames are turned down at once, through a soft knee, so that no sample reaches
// kCeiling, and the gain recovers over kReleaseSeconds. It adds no latency: each frame's gain
// comes from that frame and the ones before it. Process() belongs to the audio thread, never
// allocates, locks or waits, and the state it keeps is that thread's.
#pragma once

#include <array>

namespace engine {

class AudioLimiter {
 public:
  static constexpr float kThreshold = 0.8912509f;  // -1 dBFS
  static constexpr float kCeiling = 0.9885531f;    // -0.1 dBFS, below full scale
  static constexpr double kReleaseSeconds = 0.1;

  explicit AudioLimiter(int sampleRate);

  // Audio thread. Limits `frames` interleaved stereo frames in place; a sample that is NaN or
  // infinite becomes 0.
  void Process(float* interleavedStereo, int frames);
  // Audio thread. Forgets any gain reduction (for when nothing has been sounding).
  void Reset() { reduction_ = 0.0f; }
  // The gain applied to the last frame processed (1 when not limiting).
  float gain() const { return 1.0f - reduction_; }

 private:
  static constexpr int kChunkFrames = 256;

  void ProcessChunk(float* interleavedStereo, int frames);

  float release_;           // per frame, the part of the gain reduction that is kept
  float reduction_ = 0.0f;  // 1 - gain: kept apart so that its decay keeps float precision
  // Scratch for one chunk: the gain each frame allows on its own, and the reduction applied.
  std::array<float, kChunkFrames> allowed_{};
  std::array<float, kChunkFrames> reductions_{};
};

}  // namespace engine
