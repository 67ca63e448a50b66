// The stream worker's jobs: each holds its clip's reader, opened on its first turn, and writes one
// block a turn; a turn that can write nothing (a full ring) leaves the job for the next round.
#include "engine/audio/ClipStreamer.h"

#include <algorithm>
#include <chrono>

#include "engine/audio/ClipReader.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

namespace engine {
namespace {

constexpr int kBlockFrames = 4096;
// How long the worker sleeps while every ring is full: a ring holds a second.
constexpr auto kFullRingsWait = std::chrono::milliseconds(10);

}  // namespace

struct ClipStreamer::Job {
  std::shared_ptr<const AudioClip> clip;
  std::shared_ptr<ClipPcm> pcm;      // a fill
  std::shared_ptr<StreamRing> ring;  // or a stream
  std::unique_ptr<ClipReader> reader;
  std::vector<float> block;

  enum class Turn { Wrote, Waiting, Done };

  bool Abandoned() const { return pcm ? pcm.use_count() == 1 : ring.use_count() == 1; }

  void MarkFailed(const std::string& what) {
    Log::Error("AudioEngine: " + what + "; the play goes on in silence");
    if (pcm) pcm->failed.store(true, std::memory_order_release);
    if (ring) ring->failed.store(true, std::memory_order_release);
  }

  Turn Step() {
    if (Abandoned()) return Turn::Done;
    try {
      if (!reader) {
        reader = clip->OpenReader();
        if (!reader) throw AudioClipError("audio clip '" + clip->name() + "' has no file to read");
        block.resize(static_cast<std::size_t>(kBlockFrames) * reader->channels());
        if (pcm) pcm->samples.resize(static_cast<std::size_t>(pcm->frames) * pcm->channels);
      }
      return pcm ? FillStep() : StreamStep();
    } catch (const std::exception& e) {
      MarkFailed(e.what());
      return Turn::Done;
    }
  }

  Turn FillStep() {
    const std::int64_t at = reader->position();
    const int n = reader->Read(block.data(), static_cast<int>(std::min<std::int64_t>(kBlockFrames, pcm->frames - at)));
    std::int16_t* dst = pcm->samples.data() + static_cast<std::size_t>(at) * pcm->channels;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) * pcm->channels; ++i) dst[i] = ToPcm16(block[i]);
    pcm->filled.store(at + n, std::memory_order_release);
    return n == 0 || at + n >= pcm->frames ? Turn::Done : Turn::Wrote;
  }

  Turn StreamStep() {
    const std::int64_t read = ring->read.load(std::memory_order_acquire);
    std::int64_t at = reader->position();
    // Frames the voice has passed (its head, or a stretch it played as silence) are not kept.
    if (at < read) {
      reader->Skip(read - at);
      at = reader->position();
      ring->written.store(std::max(at, ring->written.load(std::memory_order_relaxed)), std::memory_order_release);
    }
    if (at >= ring->frames) return Turn::Done;
    const std::int64_t room = read + ring->capacity - at;
    if (room <= 0) return Turn::Waiting;
    // A block stops at the ring's end, so that it is written in one piece.
    const std::int64_t toEnd = ring->capacity - at % ring->capacity;
    const int want = static_cast<int>(std::min<std::int64_t>({kBlockFrames, room, toEnd, ring->frames - at}));
    const int n = reader->Read(block.data(), want);
    std::int16_t* dst = ring->At(at);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) * ring->channels; ++i) dst[i] = ToPcm16(block[i]);
    ring->written.store(at + n, std::memory_order_release);
    return n == 0 || at + n >= ring->frames ? Turn::Done : Turn::Wrote;
  }
};

ClipStreamer::ClipStreamer() = default;

ClipStreamer::~ClipStreamer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ClipStreamer::Fill(std::shared_ptr<const AudioClip> clip, std::shared_ptr<ClipPcm> pcm) {
  auto job = std::make_unique<Job>();
  job->clip = std::move(clip);
  job->pcm = std::move(pcm);
  Add(std::move(job));
}

void ClipStreamer::Stream(std::shared_ptr<const AudioClip> clip, std::shared_ptr<StreamRing> ring) {
  auto job = std::make_unique<Job>();
  job->clip = std::move(clip);
  job->ring = std::move(ring);
  Add(std::move(job));
}

void ClipStreamer::Add(std::unique_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_all();
}

void ClipStreamer::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ClipStreamer::Resume() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake_.notify_all();
}

void ClipStreamer::WaitUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  progress_.wait(lock, [&] { return done(); });
}

void ClipStreamer::Work() {
  NameThisThread("sb-stream");
  std::vector<std::unique_ptr<Job>> mine;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this, &mine] { return stopping_ || (!held_ && (!jobs_.empty() || !mine.empty())); });
    if (stopping_) return;
    for (auto& job : jobs_) mine.push_back(std::move(job));
    jobs_.clear();
    lock.unlock();
    // One turn each; a job that ends is dropped.
    bool wrote = false;
    bool ended = false;
    for (auto& job : mine) {
      const auto turn = job->Step();
      wrote = wrote || turn == Job::Turn::Wrote;
      if (turn == Job::Turn::Done) {
        job.reset();
        ended = true;
      }
    }
    std::erase(mine, nullptr);
    lock.lock();
    if (wrote || ended) progress_.notify_all();
    // Every ring is full: the voices need a moment to take some.
    if (!wrote && !mine.empty() && jobs_.empty() && !stopping_) wake_.wait_for(lock, kFullRingsWait);
  }
}

}  // namespace engine
