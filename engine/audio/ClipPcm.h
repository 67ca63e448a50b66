// The sample stores a voice reads: a clip's PCM at the mixer's rate as 16-bit integers in the
// clip's own channel count (1 or 2), filled in order by one writer and read by the audio thread
// up to what the writer has published (ClipPcm), and the ring a streamed play is fed through
// (StreamRing). The writer publishes with a release store, the reader acquires; neither locks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Float to 16-bit by rounding to the nearest step of 1/32768 (so that 0.5, 0.25, ... stay exact),
// clamped at full scale: no dither, so that every decode of a clip (whole, streamed, again after
// its cache entry went) gives the same samples.
inline std::int16_t ToPcm16(float s) {
  const float scaled = std::clamp(s * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(std::lrint(scaled));
}
inline constexpr float kPcm16Scale = 1.0f / 32768.0f;
inline float FromPcm16(std::int16_t s) { return static_cast<float>(s) * kPcm16Scale; }

// One clip's frames from the first: all of them (a resident clip, a cache entry) or its first ones
// (a clip's head). `samples` is sized before the first frame is published and never again.
struct ClipPcm {
  ClipPcm(int channelCount, std::int64_t frameCount) : channels(channelCount), frames(frameCount) {}
  ClipPcm(const ClipPcm&) = delete;
  ClipPcm& operator=(const ClipPcm&) = delete;

  const int channels;
  const std::int64_t frames;
  std::vector<std::int16_t> samples;
  // Frames that may be read (acquire), counted from the first.
  std::atomic<std::int64_t> filled{0};
  // The writer gave up (the file could not be read): no more frames come.
  std::atomic<bool> failed{false};
  // Where a cache entry stands in its cache's order; the cache's business.
  std::uint64_t lastUse = 0;
  bool cached = false;

  std::size_t bytes() const { return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * 2; }
  bool complete() const { return filled.load(std::memory_order_acquire) >= frames; }
};

// The frames of one streamed play past its clip's head, in a ring of `capacity` frames indexed by
// the frame's place in the clip. The worker writes frame f only while f < read + capacity; the
// audio thread reads frames below `written` and moves `read` past what it took, or past a stretch
// it played as silence because the worker fell behind (the worker then skips those frames).
struct StreamRing {
  StreamRing(int channelCount, std::int64_t firstFrame, std::int64_t frameCount, std::int64_t capacityFrames)
      : channels(channelCount),
        first(firstFrame),
        frames(frameCount),
        capacity(capacityFrames),
        samples(static_cast<std::size_t>(capacityFrames) * static_cast<std::size_t>(channelCount)),
        read(firstFrame),
        written(firstFrame) {}
  StreamRing(const StreamRing&) = delete;
  StreamRing& operator=(const StreamRing&) = delete;

  const int channels;
  const std::int64_t first;   // the first frame the ring carries (the end of the clip's head)
  const std::int64_t frames;  // the clip's length: the stream ends there
  const std::int64_t capacity;
  std::vector<std::int16_t> samples;
  std::atomic<std::int64_t> read;     // audio thread -> worker
  std::atomic<std::int64_t> written;  // worker -> audio thread
  std::atomic<bool> failed{false};

  std::size_t bytes() const { return samples.size() * sizeof(std::int16_t); }
  const std::int16_t* At(std::int64_t frame) const {
    return samples.data() + static_cast<std::size_t>(frame % capacity) * static_cast<std::size_t>(channels);
  }
  std::int16_t* At(std::int64_t frame) {
    return samples.data() + static_cast<std::size_t>(frame % capacity) * static_cast<std::size_t>(channels);
  }
};

}  // namespace engine
