// The decode queue and its workers.
#include "engine/audio/ClipDecoder.h"

#include <algorithm>

namespace engine {

ClipDecoder::ClipDecoder(int threads) : threads_(std::max(1, threads)) {}

ClipDecoder::~ClipDecoder() {
  std::deque<std::shared_ptr<AudioClip>> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    left.swap(queue_);
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  for (auto& clip : left) clip->Abandon("the app stopped before it was decoded");
}

int ClipDecoder::DefaultThreads() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

void ClipDecoder::Submit(std::shared_ptr<AudioClip> clip) {
  if (!clip || clip->ready() || clip->failed()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(clip));
    if (workers_.empty())
      for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

void ClipDecoder::Work() {
  for (;;) {
    std::shared_ptr<AudioClip> clip;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      clip = std::move(queue_.front());
      queue_.pop_front();
    }
    clip->Decode();
  }
}

}  // namespace engine
