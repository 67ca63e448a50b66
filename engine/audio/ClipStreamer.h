// The worker ("sb-stream") that reads clips for playing voices: it fills cache entries (a clip's
// whole PCM, read on its first play) and feeds the ring of each streamed play, a block at a time
// in turns, so that no play waits behind another. The mixer never waits for it: a voice plays what
// has arrived and silence past it. Jobs whose entry or ring no one else holds any more are
// dropped. The thread starts with the first job and sleeps while there is none; while every ring
// is full it looks again every few milliseconds. A file that cannot be read is logged here, once,
// and its entry or ring marked failed. Fill, Stream, Hold, Resume and WaitUntil may be called from
// any thread; the destructor belongs to the owner.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipPcm.h"

namespace engine {

class ClipStreamer {
 public:
  ClipStreamer();
  ~ClipStreamer();
  ClipStreamer(const ClipStreamer&) = delete;
  ClipStreamer& operator=(const ClipStreamer&) = delete;

  // Reads `clip` whole into `pcm` (an entry of the clip cache).
  void Fill(std::shared_ptr<const AudioClip> clip, std::shared_ptr<ClipPcm> pcm);
  // Feeds `ring` from its first frame to the clip's end.
  void Stream(std::shared_ptr<const AudioClip> clip, std::shared_ptr<StreamRing> ring);

  // A test hook: while held, the worker reads nothing more, so that a test can starve a play.
  void Hold();
  void Resume();
  // Blocks until `done` answers true; it is asked again after every block the worker writes and
  // every job that ends. For offline rendering, which must not run ahead of its streams.
  void WaitUntil(const std::function<bool()>& done);

 private:
  struct Job;
  void Add(std::unique_ptr<Job> job);
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;      // new jobs, resume, stop
  std::condition_variable progress_;  // a block was written or a job ended
  std::vector<std::unique_ptr<Job>> jobs_;
  bool stopping_ = false;
  bool held_ = false;
  std::thread worker_;
};

}  // namespace engine
