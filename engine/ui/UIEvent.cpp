// UIEvent: bindings first, then a snapshot of the listeners.
#include "engine/ui/UIEvent.h"

#include "engine/core/Engine.h"

namespace engine {

UIEvent::Handle UIEvent::AddListener(std::function<void()> listener) {
  listeners_.emplace_back(++next_, std::move(listener));
  return next_;
}

void UIEvent::RemoveListener(Handle handle) {
  std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

void UIEvent::Invoke() const {
  bindings_.Invoke({});
  // Iterating a copy lets a listener add or remove listeners while it runs; the change takes
  // effect at the next Invoke, so one removed midway is still called this time.
  const auto snapshot = listeners_;
  for (const auto& [handle, listener] : snapshot) Engine::Guard("UI event listener", listener);
}

}  // namespace engine
