// The chain of live contexts and the numbering of service types.
#include "engine/core/Context.h"

#include <atomic>
#include <stdexcept>

namespace engine {
namespace {
Context* gCurrent = nullptr;
}  // namespace

Context::Context() : previous_(gCurrent) { gCurrent = this; }

Context::~Context() {
  // Values go before the context stops being current, so that what they own can still reach it.
  while (!owned_.empty()) {
    auto last = std::move(owned_.back());
    owned_.pop_back();
    values_.erase(last.first);
  }
  if (gCurrent == this) gCurrent = previous_;
}

Context* Context::Current() { return gCurrent; }

Context& Context::Require() {
  if (!gCurrent) throw std::logic_error("no engine context is live (make a Runtime, or a Context in a test)");
  return *gCurrent;
}

std::size_t Context::NextIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

}  // namespace engine
