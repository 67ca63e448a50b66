// Runs a callable when the scope it was made in ends, however it ends: the undoing of a step that
// handed a raw pointer or a callback to something that outlives the step (a service provided on
// the context, say), so that a failure after it never leaves the pointer behind. Any thread.
#pragma once

#include <utility>

namespace engine {

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F undo) : undo_(std::move(undo)) {}
  ~ScopeExit() { undo_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F undo_;
};

}  // namespace engine
