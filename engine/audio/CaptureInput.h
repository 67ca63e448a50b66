// An input (the person's microphone) that the engine mixes into the call's half of a split output
// (AudioEngine::RenderSplit), at a level of its own. A capture thread writes its frames in blocks
// through a single-producer queue; the audio thread reads them, silence for frames that have not
// arrived, and drops the oldest when more than `maxQueuedFrames` wait (the two devices' clocks
// drift apart, and the input's delay must stay bounded). Neither side locks, allocates or waits.
// SdlCapture opens the capture stream through SDL and writes into an input it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SpscQueue.h"

namespace engine {

class CaptureInput {
 public:
  // Frames per queued block; a write shorter than a block waits on the writer's side for the rest.
  static constexpr int kBlockFrames = 64;
  // The level's range in decibels; SetLevelDb keeps within it.
  static constexpr double kMinLevelDb = -30.0;
  static constexpr double kMaxLevelDb = 12.0;

  // Holds at most `maxQueuedFrames` (rounded up to whole blocks, at least two) between writer and
  // reader.
  explicit CaptureInput(int maxQueuedFrames);
  CaptureInput(const CaptureInput&) = delete;
  CaptureInput& operator=(const CaptureInput&) = delete;

  // Capture thread. Appends `frames` interleaved stereo frames; a block that finds the queue full
  // is dropped (counted).
  void Write(const float* interleavedStereo, int frames);
  // Audio thread. Adds the next `frames` frames times the level into `out` (interleaved stereo);
  // the level ramps in a straight line over the call from where it stood (the first call starts at
  // the level).
  void MixInto(float* interleavedStereo, int frames);

  // Any thread. The level in decibels, kept within kMinLevelDb..kMaxLevelDb.
  void SetLevelDb(double decibels);
  double levelDb() const { return levelDb_.load(std::memory_order_relaxed); }
  // Any thread. Frames the reader found missing (played as silence) and frames thrown away, the
  // writer's for a full queue and the reader's for a backlog past the bound.
  std::int64_t missingFrames() const { return missing_.load(std::memory_order_relaxed); }
  std::int64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

  // The gain of a level in decibels.
  static float GainOf(double decibels);

 private:
  struct Block {
    float samples[kBlockFrames * 2];
  };

  SpscQueue<Block> queue_;
  std::size_t maxBlocks_;
  // The writer's: the block being filled.
  Block filling_{};
  int filled_ = 0;
  // The reader's: the block being read, how far, and the gain the last call ended on.
  Block reading_{};
  int read_ = kBlockFrames;
  float gain_ = 1.0f;
  bool mixed_ = false;                   // the first mix starts at the level, with no ramp
  std::atomic<std::size_t> written_{0};  // blocks pushed, for the reader's count of the backlog
  std::size_t taken_ = 0;                // the reader's: blocks popped
  std::atomic<double> levelDb_{0.0};
  std::atomic<float> target_{1.0f};
  std::atomic<std::int64_t> missing_{0};
  std::atomic<std::int64_t> dropped_{0};
};

// The sound server's names of the four channels SDL's current audio driver plays a four-channel
// stream on, in order: its sound-server backend names them as the WAVE layout's first four
// (front-left, front-right, front-center, lfe), the others as a quad (front-left, front-right,
// rear-left, rear-right).
std::string SdlQuadChannelMap();

// A capture stream through SDL, stereo float at `sampleRate`, whose callback (SDL's capture thread)
// writes into `input`; recording from construction to destruction. The input must outlive it.
class SdlCapture {
 public:
  // Opens the capture device SDL names `deviceName` (empty: the default input). Throws
  // AudioDeviceError with SDL's message when it cannot.
  SdlCapture(CaptureInput& input, int sampleRate, int bufferFrames, const std::string& deviceName);
  ~SdlCapture();
  SdlCapture(const SdlCapture&) = delete;
  SdlCapture& operator=(const SdlCapture&) = delete;

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  CaptureInput& input_;
  std::uint32_t device_ = 0;
};

}  // namespace engine
