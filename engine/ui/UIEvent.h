// Events a UI component raises: the bindings written in the scene file, then the listeners added
// at run time, called in that order by Invoke, each guarded so that one failing handler does not
// stop the others. `UIEvent` carries nothing (a click, a press); `UIEventFloat` carries a number
// (a slider's value): bindings to a method taking a float receive it unless the binding writes
// its own "arg", bindings to a method without an argument are just called. Scene-file fields
// ("UIEvent", "UIEventFloat"). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/ui/UIEventBindings.h"

namespace engine {

// What the two events share: the scene-file bindings and the run-time listeners.
template <EventValue kValue, class... Args>
class BasicUIEvent {
 public:
  using Handle = typename Event<Args...>::Handle;

  void LoadField(const nlohmann::json& j, LoadContext& ctx) { bindings_.Load(j, ctx); }
  nlohmann::json SaveField(SaveContext& ctx) const { return bindings_.Save(ctx); }

  // Binds a registered method at run time (std::invalid_argument when it does not fit).
  void AddBinding(SceneObject* target, std::string_view component, std::string_view method, MessageArg arg = {}) {
    bindings_.Add(target, component, method, std::move(arg));
  }
  const std::vector<UIEventBinding>& bindings() const { return bindings_.bindings(); }

  Handle AddListener(std::function<void(Args...)> listener) {
    return listeners_.Subscribe([listener = std::move(listener)](Args... args) {
      Engine::Guard("UI event listener", [&] { listener(args...); });
    });
  }
  void RemoveListener(Handle handle) { listeners_.Unsubscribe(handle); }
  void RemoveAllListeners() { listeners_.Clear(); }
  std::size_t listenerCount() const { return listeners_.SubscriberCount(); }

  void Invoke(Args... args) const {
    if constexpr (sizeof...(Args) == 0) bindings_.Invoke({});
    else bindings_.Invoke(args...);
    listeners_.Raise(args...);
  }

 private:
  UIEventBindings bindings_{kValue};
  Event<Args...> listeners_;
};

class UIEvent : public BasicUIEvent<EventValue::None> {
 public:
  static constexpr const char* kFieldTypeName = "UIEvent";
};

class UIEventFloat : public BasicUIEvent<EventValue::Float, float> {
 public:
  static constexpr const char* kFieldTypeName = "UIEventFloat";
};

}  // namespace engine
