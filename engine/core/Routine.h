// Waiting routines: C++20 coroutines started by a component with StartRoutine. The body runs at
// once until its first wait; the frame loop resumes it on the main thread when the wait is over.
// A routine ends when its body returns, when its owner's object is destroyed or made inactive,
// or when an exception escapes it (logged at error level, that routine only).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace engine {

// Resumes on the first frame, after the one that waits, whose game time is at or past the deadline.
struct WaitForSeconds {
  double seconds;
};
// Resumes late in this same frame, after drawing.
struct WaitForEndOfFrame {};
// Resumes on the next frame.
struct NextFrame {};
// Resumes on the first frame whose check finds `done` true, or goes straight on when it already is.
// It never asks for a frame itself, so a wait on work of another thread costs an idle loop nothing:
// that thread must post to the engine when it is done (Engine::Post), which wakes the loop and runs
// the frame that looks again.
struct WaitUntil {
  std::function<bool()> done;
};

template <class T>
struct TaskState {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
};
template <>
struct TaskState<void> {
  bool done = false;
  std::exception_ptr error;
};

// An asynchronous result, completed on the main thread by its TaskSource (services and workers
// post their completion to the main thread). A routine can co_await it.
template <class T>
class Task {
 public:
  Task() : state_(std::make_shared<TaskState<T>>()) {}
  explicit Task(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

  bool IsDone() const { return state_->done; }
  bool IsFaulted() const { return state_->done && state_->error != nullptr; }
  // The value of a completed task; rethrows its error.
  decltype(auto) Result() const {
    if (!state_->done) throw std::logic_error("Task result read before completion");
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return (*state_->value);
  }
  const std::shared_ptr<TaskState<T>>& state() const { return state_; }

 private:
  std::shared_ptr<TaskState<T>> state_;
};

template <class T>
class TaskSource {
 public:
  Task<T> task() const { return Task<T>(state_); }
  template <class U = T>
  requires(!std::is_void_v<U>) void SetResult(U value) {
    state_->value = std::move(value);
    state_->done = true;
  }
  void SetResult() requires std::is_void_v<T> { state_->done = true; }
  void SetException(std::exception_ptr error) {
    state_->error = std::move(error);
    state_->done = true;
  }

 private:
  std::shared_ptr<TaskState<T>> state_ = std::make_shared<TaskState<T>>();
};

class Routine {
 public:
  enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Condition };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double deadline = 0;
    std::int64_t frame = 0;
    std::function<bool()> condition;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForEndOfFrame);
    std::suspend_always await_transform(NextFrame);
    auto await_transform(WaitUntil w) {
      struct Awaiter {
        WaitUntil wait;
        promise_type* promise;
        bool await_ready() const { return !wait.done || wait.done(); }
        void await_suspend(std::coroutine_handle<>) {
          promise->wait = WaitKind::Condition;
          promise->condition = std::move(wait.done);
        }
        void await_resume() const {}
      };
      return Awaiter{std::move(w), this};
    }

    template <class T>
    auto await_transform(Task<T> task) {
      struct Awaiter {
        Task<T> task;
        promise_type* promise;
        bool await_ready() const { return task.IsDone(); }
        void await_suspend(std::coroutine_handle<>) {
          promise->wait = WaitKind::Condition;
          promise->condition = [state = task.state()] { return state->done; };
        }
        decltype(auto) await_resume() { return task.Result(); }
      };
      return Awaiter{std::move(task), this};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Identifies a started routine, for StopRoutine. 0 means none.
using RoutineId = std::uint64_t;

}  // namespace engine
