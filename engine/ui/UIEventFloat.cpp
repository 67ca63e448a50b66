// UIEventFloat: bindings first (with the value where they take it), then the listeners.
#include "engine/ui/UIEventFloat.h"

#include "engine/core/Engine.h"

namespace engine {

UIEventFloat::Handle UIEventFloat::AddListener(std::function<void(float)> listener) {
  listeners_.emplace_back(++next_, std::move(listener));
  return next_;
}

void UIEventFloat::RemoveListener(Handle handle) {
  std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

void UIEventFloat::Invoke(float value) const {
  bindings_.Invoke(value);
  const auto snapshot = listeners_;
  for (const auto& [handle, listener] : snapshot)
    Engine::Guard("UI event listener", [&listener, value] { listener(value); });
}

}  // namespace engine
