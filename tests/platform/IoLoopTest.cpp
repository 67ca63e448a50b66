// The I/O loop: every kind of source reaches its callback on the loop's thread, and a source that
// has been removed never runs again, however its removal meets a callback that is running.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "engine/platform/IoLoop.h"
#include "support/WaitFor.h"

extern char** environ;

namespace engine {
namespace {

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = write(fd, &one, sizeof one);
}

struct EventFd {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ~EventFd() { close(fd); }
};

TEST(IoLoopTest, DescriptorsTimersSignalsChildrenAndTasksRunOnTheLoopThread) {
  const BlockedSignals blocked({SIGHUP});
  IoLoop loop;
  std::atomic<int> readable{0}, fired{0}, caught{0}, ended{-1}, tasks{0};
  std::atomic<bool> offThread{false};
  const auto onLoop = [&] { offThread = offThread || !loop.OnLoopThread(); };

  EventFd e;
  loop.AddDescriptor(e.fd, kIoReadable, [&](unsigned events) {
    onLoop();
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = read(e.fd, &count, sizeof count);
    if (events & kIoReadable) ++readable;
  });
  const auto timer = loop.AddTimer([&] {
    onLoop();
    ++fired;
  });
  const auto signals = loop.AddSignals({SIGHUP}, [&](int signal) {
    onLoop();
    if (signal == SIGHUP) ++caught;
  });
  // Started by hand, not through the tests' child-process helper: the loop under test must be the
  // one that reaps it.
  pid_t pid = 0;
  char program[] = "true";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(posix_spawnp(&pid, program, nullptr, nullptr, argv, environ), 0);
  loop.AddChild(pid, [&](int status) {
    onLoop();
    ended = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  });
  loop.Dispatch(signals, [&] {
    onLoop();
    ++tasks;
  });

  Signal(e.fd);
  loop.ArmTimer(timer, 0.01);
  kill(getpid(), SIGHUP);
  EXPECT_TRUE(
      testsupport::WaitFor([&] { return readable == 1 && fired == 1 && caught == 1 && ended == 0 && tasks == 1; }, 20));
  EXPECT_FALSE(offThread);
  // The child was reaped: no zombie is left, and its source went by itself.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_TRUE(testsupport::WaitFor([&] { return loop.sourceCount() == 3; }, 20));
}

TEST(IoLoopTest, ARemovedSourceNeverRunsAgainEvenWhenRemovedWhileItRuns) {
  IoLoop loop;
  EventFd e;
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
  const auto id = loop.AddDescriptor(e.fd, kIoReadable, [&](unsigned) {
    if (calls++ == 0) {
      entered.set_value();
      released.wait();
      finished = true;
    }
  });
  Signal(e.fd);  // never read: level-triggered, it would fire again and again
  entered.get_future().wait();
  std::thread remover([&] { loop.Remove(id); });
  release.set_value();
  remover.join();
  // Remove returned only once the running callback had ended, and nothing ran after it.
  EXPECT_TRUE(finished);
  const int after = calls;
  std::promise<void> flushed;
  const auto marker = loop.AddTimer([&] { flushed.set_value(); });
  loop.ArmTimer(marker, 0);
  flushed.get_future().wait();
  EXPECT_EQ(calls, after);
}

TEST(IoLoopTest, TasksOfARemovedSourceAreDropped) {
  IoLoop loop;
  std::atomic<int> ran{0};
  std::promise<void> hold;
  auto held = hold.get_future().share();
  const auto blocker = loop.AddTimer([] {});
  const auto owner = loop.AddTimer([] {});
  loop.Dispatch(blocker, [held] { held.wait(); });  // keeps the loop busy while the owner goes
  loop.Dispatch(owner, [&] { ++ran; });
  loop.Remove(owner);
  loop.Dispatch(owner, [&] { ++ran; });  // an owner that has gone takes no task
  hold.set_value();
  std::promise<void> done;
  loop.Dispatch(blocker, [&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace engine
