// The loop's thread waits in epoll_wait with no timeout: it wakes only when a source is ready or a
// task is dispatched. Each source is looked up by id when its event comes, so an event of a source
// removed meanwhile is dropped.
#include "engine/platform/IoLoop.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

namespace engine {
namespace {

// Limits one batch only: with 40 sources ready, the other 8 come from the next epoll_wait.
constexpr int kEventsPerWait = 32;

unsigned ToEpoll(unsigned events) {
  unsigned out = 0;
  if (events & kIoReadable) out |= EPOLLIN;
  if (events & kIoWritable) out |= EPOLLOUT;
  return out;
}

// Hangup and error have no counterpart in ToEpoll because epoll reports EPOLLHUP and EPOLLERR
// unasked. Several can come at once: EPOLLIN with EPOLLHUP gives kIoReadable and kIoHangup.
unsigned FromEpoll(unsigned events) {
  unsigned out = 0;
  if (events & (EPOLLIN | EPOLLPRI)) out |= kIoReadable;
  if (events & EPOLLOUT) out |= kIoWritable;
  if (events & (EPOLLHUP | EPOLLRDHUP)) out |= kIoHangup;
  if (events & EPOLLERR) out |= kIoError;
  return out;
}

// Reads errno, so it must come before any call that could change it.
IoLoopError SystemError(const std::string& what) { return IoLoopError(what + ": " + std::strerror(errno)); }

sigset_t SetOf(const std::vector<int>& signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : signals) sigaddset(&set, s);
  return set;
}

// Empties an eventfd or a timerfd, which would otherwise stay readable and wake epoll again at
// once. The descriptor must be non-blocking: the loop ends when the read fails for want of data.
void Drain(int fd) {
  std::uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

}  // namespace

// One watched descriptor, with the callback its kind uses: ready for descriptors, fired for
// timers, caught for signals and children. Only descriptors the loop opened itself are closed
// here; one given to AddDescriptor stays the caller's.
struct IoLoop::Source {
  enum class Kind { Descriptor, Timer, Signals, Child };
  Kind kind = Kind::Descriptor;
  int fd = -1;
  bool ownsFd = false;
  pid_t child = -1;
  Ready ready;
  std::function<void()> fired;
  std::function<void(int)> caught;

  ~Source() {
    if (ownsFd && fd >= 0) close(fd);
  }
};

IoLoop::IoLoop() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw SystemError("I/O loop: epoll");
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;  // the wake descriptor; no source has id 0
  if (wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) {
    // Built before the closes, which could overwrite errno. They are done by hand since a
    // constructor that throws gets no destructor call.
    const auto error = SystemError("I/O loop: wake descriptor");
    if (wake_ >= 0) close(wake_);
    close(epoll_);
    throw error;
  }
  // Started last, because Run uses both descriptors at once.
  thread_ = std::thread([this] { Run(); });
}

// Must not run on the loop's thread, which cannot join itself. Tasks still queued may never run;
// the sources go only after the join, when no callback can be using them.
IoLoop::~IoLoop() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
  thread_.join();
  sources_.clear();
  close(wake_);
  close(epoll_);
}

// The lock spans both steps, so an event that comes at once cannot be looked up before its source
// is in the table. Ids count up and are not reused, so a late event cannot reach a newer source.
// When epoll refuses, nothing is stored and the source closes a descriptor it owns.
IoLoop::SourceId IoLoop::Add(std::shared_ptr<Source> source, unsigned epollEvents) {
  const std::lock_guard lock(mutex_);
  const SourceId id = nextId_++;
  epoll_event event{};
  event.events = epollEvents;
  event.data.u64 = id;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, source->fd, &event) != 0)
    throw SystemError("I/O loop: cannot watch a descriptor");
  sources_.emplace(id, std::move(source));
  return id;
}

IoLoop::SourceId IoLoop::AddDescriptor(int fd, unsigned events, Ready ready) {
  auto source = std::make_shared<Source>();
  source->fd = fd;
  source->ready = std::move(ready);
  return Add(std::move(source), ToEpoll(events));
}

void IoLoop::SetEvents(SourceId id, unsigned events) {
  const std::lock_guard lock(mutex_);
  const auto it = sources_.find(id);
  if (it == sources_.end()) return;
  epoll_event event{};
  event.events = ToEpoll(events);
  // EPOLL_CTL_MOD replaces the id along with the events, so it is given again.
  event.data.u64 = id;
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, it->second->fd, &event) != 0)
    Log::Error(std::string("I/O loop: cannot change what a descriptor waits for: ") + std::strerror(errno));
}

IoLoop::SourceId IoLoop::AddTimer(std::function<void()> fired) {
  auto source = std::make_shared<Source>();
  source->kind = Source::Kind::Timer;
  source->fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (source->fd < 0) throw SystemError("I/O loop: timer");
  source->ownsFd = true;
  source->fired = std::move(fired);
  return Add(std::move(source), EPOLLIN);
}

// Fires once, as the interval stays zero; arming again replaces the earlier time. 1.5 becomes 1 s
// and 500000000 ns.
void IoLoop::ArmTimer(SourceId id, double seconds) {
  const std::lock_guard lock(mutex_);
  const auto it = sources_.find(id);
  if (it == sources_.end() || it->second->kind != Source::Kind::Timer) return;
  itimerspec spec{};
  // A zero value would disarm the timer: "at once" is the shortest time it takes.
  const double s = std::max(seconds, 1e-9);
  spec.it_value.tv_sec = static_cast<time_t>(std::floor(s));
  // The cut to whole nanoseconds can give 0, so at least 1 is set: 2.0 becomes 2 s and 1 ns.
  spec.it_value.tv_nsec = std::max(1L, static_cast<long>((s - std::floor(s)) * 1e9));
  timerfd_settime(it->second->fd, 0, &spec, nullptr);
}

void IoLoop::DisarmTimer(SourceId id) {
  const std::lock_guard lock(mutex_);
  const auto it = sources_.find(id);
  if (it == sources_.end() || it->second->kind != Source::Kind::Timer) return;
  const itimerspec off{};
  timerfd_settime(it->second->fd, 0, &off, nullptr);
}

// A signalfd receives only signals that are blocked; one left unblocked in some thread can take
// its usual action there instead. Block them before the threads start, since a new thread inherits
// the mask.
IoLoop::SourceId IoLoop::AddSignals(const std::vector<int>& signals, std::function<void(int)> caught) {
  auto source = std::make_shared<Source>();
  source->kind = Source::Kind::Signals;
  const sigset_t set = SetOf(signals);
  source->fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (source->fd < 0) throw SystemError("I/O loop: signals");
  source->ownsFd = true;
  source->caught = std::move(caught);
  return Add(std::move(source), EPOLLIN);
}

// A pidfd turns readable when its process ends. The process must be a child of this one that
// nothing else waits for, as Fire collects it with waitpid.
IoLoop::SourceId IoLoop::AddChild(pid_t pid, std::function<void(int)> ended) {
  auto source = std::make_shared<Source>();
  source->kind = Source::Kind::Child;
  source->fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (source->fd < 0) throw SystemError("I/O loop: cannot watch process " + std::to_string(pid));
  source->ownsFd = true;
  source->child = pid;
  source->caught = std::move(ended);
  return Add(std::move(source), EPOLLIN);
}

void IoLoop::Dispatch(SourceId owner, std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    // Checked under the lock that Remove holds while it erases tasks, so no task is queued for a
    // source already gone.
    if (!sources_.contains(owner)) return;
    tasks_.emplace_back(owner, std::move(task));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
}

// Off the loop's thread this returns only once a running callback of the source has ended, so the
// caller must not hold a lock that callback needs. On the loop's thread it cannot wait, as it
// would wait for itself. An unknown id, 0 included, does nothing, so removing twice does no harm.
void IoLoop::Remove(SourceId id) {
  std::shared_ptr<Source> gone;
  {
    std::unique_lock lock(mutex_);
    const auto it = sources_.find(id);
    if (it == sources_.end()) return;
    gone = std::move(it->second);
    sources_.erase(it);
    // The descriptor must still be open here: a caller that owns it removes the source first and
    // closes it after.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, gone->fd, nullptr);
    std::erase_if(tasks_, [id](const auto& task) { return task.first == id; });
    if (!OnLoopThread()) idle_.wait(lock, [&] { return running_ != id; });
  }
  // Closed here, outside the lock; a callback of its own that still runs (a source removing
  // itself) holds its own reference.
}

std::size_t IoLoop::sourceCount() const {
  const std::lock_guard lock(mutex_);
  return sources_.size();
}

void IoLoop::AsSource(SourceId id, const std::function<void(Source&)>& call) {
  std::shared_ptr<Source> source;
  {
    const std::lock_guard lock(mutex_);
    const auto it = sources_.find(id);
    if (it == sources_.end()) return;
    source = it->second;
    // Set in the same locked step as the lookup, so Remove either takes the source before it is
    // found or sees it running and waits.
    running_ = id;
  }
  try {
    call(*source);
  } catch (const std::exception& e) {
    Log::Error(std::string("I/O loop: a source failed: ") + e.what());
  }
  {
    const std::lock_guard lock(mutex_);
    running_ = 0;
  }
  idle_.notify_all();
}

void IoLoop::Fire(SourceId id, unsigned epollEvents) {
  bool reaped = false;
  AsSource(id, [&](Source& s) {
    switch (s.kind) {
      case Source::Kind::Descriptor: s.ready(FromEpoll(epollEvents)); break;
      case Source::Kind::Timer:
        // Drained before the callback: if that arms the timer again, a drain afterwards could
        // swallow the new expiry.
        Drain(s.fd);
        s.fired();
        break;
      case Source::Kind::Signals:
        // One wake can stand for several signals, so they are read until none is left.
        for (signalfd_siginfo info{}; read(s.fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);)
          s.caught(static_cast<int>(info.ssi_signo));
        break;
      case Source::Kind::Child: {
        int status = 0;
        // WNOHANG keeps the loop from blocking; if the child cannot be collected yet, the source
        // stays. The callback gets the raw wait status, not the exit code: exit code 3 arrives as
        // 768.
        if (waitpid(s.child, &status, WNOHANG) != s.child) break;
        reaped = true;
        s.caught(status);
        break;
      }
    }
  });
  // A pidfd stays readable after the end, so the source goes or epoll would report it without
  // pause.
  if (reaped) Remove(id);
}

// The queue is swapped out so that tasks run without the lock and may call Dispatch or Remove.
// What they dispatch waits for the next wake. A task whose owner was removed after the swap is
// skipped by AsSource.
void IoLoop::RunTasks() {
  std::vector<std::pair<SourceId, std::function<void()>>> tasks;
  {
    const std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& [owner, task] : tasks) AsSource(owner, [&](Source&) { task(); });
}

void IoLoop::Run() {
  NameThisThread("sb-io");
  epoll_event events[kEventsPerWait];
  for (;;) {
    const int count = epoll_wait(epoll_, events, kEventsPerWait, -1);
    // An interrupted wait leaves count at -1, so the loop below does nothing and the wait starts
    // again. Any other failure ends the thread.
    if (count < 0 && errno != EINTR) {
      Log::Error(std::string("I/O loop: epoll_wait failed: ") + std::strerror(errno));
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (events[i].data.u64 != 0) {
        Fire(events[i].data.u64, events[i].events);
        continue;
      }
      // Drained before the tasks are taken: a Dispatch that comes after the swap then leaves the
      // descriptor readable and brings another wake.
      Drain(wake_);
      {
        const std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      RunTasks();
    }
  }
}

// Changes the mask of the calling thread and of threads it starts later. Only signals not blocked
// before are remembered: if SIGINT already was, it stays blocked after the destructor.
BlockedSignals::BlockedSignals(const std::vector<int>& signals) {
  sigset_t before;
  const sigset_t set = SetOf(signals);
  pthread_sigmask(SIG_BLOCK, &set, &before);
  for (const int s : signals)
    if (!sigismember(&before, s)) newlyBlocked_.push_back(s);
}

BlockedSignals::~BlockedSignals() {
  if (newlyBlocked_.empty()) return;
  // A signal that came after its watch went is dropped: the run it asked to end is ending anyway.
  const sigset_t set = SetOf(newlyBlocked_);
  sigset_t pending;
  sigpending(&pending);
  for (const int s : newlyBlocked_) {
    if (!sigismember(&pending, s)) continue;
    sigset_t one = SetOf({s});
    int taken = 0;
    // Takes the pending signal out before unblocking, which would otherwise deliver it. It is
    // known to be pending, so sigwait returns at once.
    sigwait(&one, &taken);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

std::vector<int> QuitSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace engine
