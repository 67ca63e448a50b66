// The clips read whole on their first play, held under a cap on their bytes: the least recently
// played entry that no voice holds goes first to make room, and an entry that cannot be given
// room is not made (the play is streamed instead), so the cache never holds more than its cap.
// Entries are filled by the engine's stream worker after Acquire; a voice keeps its entry alive
// (through its shared_ptr) until it has finished, so nothing is freed under a playing voice.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/audio/ClipPcm.h"

namespace engine {

class AudioClip;

class ClipCache {
 public:
  // 64 MiB, about three minutes of stereo sound: with the clips' heads (19 KB a stereo clip), a
  // board of 5,000 short sounds holds at most about 165 MB of sound in memory however it is played.
  static constexpr std::size_t kDefaultBytes = std::size_t{64} << 20;

  explicit ClipCache(std::size_t capacityBytes = kDefaultBytes) : capacity_(capacityBytes) {}

  // A new cap; entries no voice holds go, the least recently played first, until the cache fits.
  // Entries voices still hold stay over a lowered cap until they are let go.
  void SetCapacity(std::size_t bytes);
  std::size_t capacity() const { return capacity_; }
  // Bytes of every entry the cache holds, filled or not.
  std::size_t bytes() const { return bytes_; }
  std::size_t entries() const { return entries_.size(); }

  // The entry of `clip`, which becomes the most recently played: the one held (`fresh` false), or
  // a new, empty one (`fresh` true: the caller has it filled) in room made from the least recently
  // played entries no one else holds. Null when that room cannot be made.
  std::shared_ptr<ClipPcm> Acquire(const std::shared_ptr<const AudioClip>& clip, bool& fresh);

 private:
  struct Entry {
    std::weak_ptr<const AudioClip> clip;  // an address may be reused once its clip is gone
    std::shared_ptr<ClipPcm> pcm;
  };
  // Frees entries no one else holds until `needed` more bytes fit; false when they cannot.
  bool MakeRoom(std::size_t needed);
  void Erase(std::unordered_map<const AudioClip*, Entry>::iterator it);

  std::size_t capacity_;
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
  std::unordered_map<const AudioClip*, Entry> entries_;
};

}  // namespace engine
