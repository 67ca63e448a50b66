// The one I/O thread of a run ("sb-io"): a single epoll over every outside source — descriptors with
// a callback each, timers (timerfd), signals (signalfd), child processes (pidfd) — and one wake
// descriptor for tasks handed to it. Callbacks run on the loop's thread, one at a time; they must
// not block and must never wait for the main thread: they hand results on through Engine::Post.
// Adding, changing and removing sources, arming timers and dispatching tasks work from any thread;
// once Remove returns, the source's callback is not running and never runs again (a callback may
// remove its own source or another one). The thread starts with the loop and is joined when it goes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine {

class IoLoopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The readiness a descriptor source waits for and is told about; Hangup and Error come unasked.
enum IoEvent : unsigned { kIoReadable = 1, kIoWritable = 2, kIoHangup = 4, kIoError = 8 };

class IoLoop {
 public:
  using SourceId = std::uint64_t;
  using Ready = std::function<void(unsigned events)>;

  // Starts the thread. Throws IoLoopError when the epoll or the wake descriptor cannot be made.
  IoLoop();
  // Stops and joins the thread; descriptors the loop made for its sources are closed.
  ~IoLoop();
  IoLoop(const IoLoop&) = delete;
  IoLoop& operator=(const IoLoop&) = delete;

  // Calls `ready` with the IoEvent bits each time `fd` is ready for `events` (level-triggered). The
  // descriptor stays the caller's, and must stay open until the source is removed. Throws
  // IoLoopError when the descriptor cannot be watched.
  SourceId AddDescriptor(int fd, unsigned events, Ready ready);
  // What the descriptor source waits for from now on (0: only a hangup or an error).
  void SetEvents(SourceId id, unsigned events);
  // A timer, disarmed until ArmTimer; `fired` runs on the loop's thread when it runs out.
  SourceId AddTimer(std::function<void()> fired);
  // Fires the timer once, `seconds` from now (at once for 0 or less); a new arming replaces the old.
  void ArmTimer(SourceId id, double seconds);
  void DisarmTimer(SourceId id);
  // Calls `caught` with each of `signals` that comes. The signals must be blocked in every thread
  // (BlockedSignals), or they take their default action instead.
  SourceId AddSignals(const std::vector<int>& signals, std::function<void(int signal)> caught);
  // Reaps the child `pid` once it ends and calls `ended` with its wait status; the source then
  // removes itself. Throws IoLoopError when the child cannot be watched.
  SourceId AddChild(pid_t pid, std::function<void(int status)> ended);
  // Runs `task` on the loop's thread soon, in order with the other tasks, as part of the source
  // `owner`: a task whose owner has been removed never runs.
  void Dispatch(SourceId owner, std::function<void()> task);
  // Ends a source; unknown ids are ignored. Waits while its callback runs on the loop's thread.
  void Remove(SourceId id);

  bool OnLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Sources registered now.
  std::size_t sourceCount() const;

 private:
  struct Source;

  SourceId Add(std::shared_ptr<Source> source, unsigned epollEvents);
  void Run();
  void Fire(SourceId id, unsigned epollEvents);
  void RunTasks();
  // Runs `call` as the source `id`'s callback, if the source still exists.
  void AsSource(SourceId id, const std::function<void(Source&)>& call);

  int epoll_ = -1;
  int wake_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable idle_;  // notified when a callback ends
  std::map<SourceId, std::shared_ptr<Source>> sources_;
  std::vector<std::pair<SourceId, std::function<void()>>> tasks_;
  SourceId nextId_ = 1;
  SourceId running_ = 0;  // the source whose callback runs now; 0: none
  bool stop_ = false;
  std::thread thread_;
};

// Blocks `signals` in the calling thread, and so in every thread it makes from now on, until it goes;
// it then unblocks those that were not blocked before. Made before any other thread starts, it leaves
// the signals to an IoLoop's signal source alone.
class BlockedSignals {
 public:
  explicit BlockedSignals(const std::vector<int>& signals);
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  std::vector<int> newlyBlocked_;
};

// SIGINT, SIGTERM and SIGHUP: the signals that ask a run to end.
std::vector<int> QuitSignals();
// "SIGTERM" and so on.
const char* SignalName(int signal);

}  // namespace engine
