// The cache's bookkeeping: a map by clip, and a use counter for the order of eviction.
#include "engine/audio/ClipCache.h"

#include "engine/audio/AudioClip.h"

namespace engine {

void ClipCache::SetCapacity(std::size_t bytes) {
  capacity_ = bytes;
  MakeRoom(0);
}

void ClipCache::Erase(std::unordered_map<const AudioClip*, Entry>::iterator it) {
  bytes_ -= it->second.pcm->bytes();
  it->second.pcm->cached = false;
  entries_.erase(it);
}

bool ClipCache::MakeRoom(std::size_t needed) {
  while (bytes_ + needed > capacity_) {
    // Entries of clips that are gone first, then the least recently played; none a voice holds.
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.pcm.use_count() != 1) continue;
      if (it->second.clip.expired()) {
        victim = it;
        break;
      }
      if (victim == entries_.end() || it->second.pcm->lastUse < victim->second.pcm->lastUse) victim = it;
    }
    if (victim == entries_.end()) return false;
    Erase(victim);
  }
  return true;
}

std::shared_ptr<ClipPcm> ClipCache::Acquire(const std::shared_ptr<const AudioClip>& clip, bool& fresh) {
  fresh = false;
  auto it = entries_.find(clip.get());
  if (it != entries_.end()) {
    // A reused address, or an entry whose file could not be read: made again.
    if (it->second.clip.lock() != clip || it->second.pcm->failed.load(std::memory_order_acquire)) {
      Erase(it);
    } else {
      it->second.pcm->lastUse = ++uses_;
      return it->second.pcm;
    }
  }
  auto pcm = std::make_shared<ClipPcm>(clip->channels(), clip->frames());
  if (!MakeRoom(pcm->bytes())) return nullptr;
  pcm->lastUse = ++uses_;
  pcm->cached = true;
  bytes_ += pcm->bytes();
  entries_.emplace(clip.get(), Entry{clip, pcm});
  fresh = true;
  return pcm;
}

}  // namespace engine
