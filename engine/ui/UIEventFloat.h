// A UI event that carries a number (a slider's value): bindings to a method taking a float
// receive the value unless the binding writes its own "arg"; bindings to a method without an
// argument are just called. Then the runtime listeners get the value. A scene-file field
// ("UIEventFloat"). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/UIEventBindings.h"

namespace engine {

class UIEventFloat {
 public:
  static constexpr const char* kFieldTypeName = "UIEventFloat";
  using Handle = std::uint64_t;

  void LoadField(const nlohmann::json& j, LoadContext& ctx) { bindings_.Load(j, ctx); }
  nlohmann::json SaveField(SaveContext& ctx) const { return bindings_.Save(ctx); }

  void AddBinding(SceneObject* target, std::string_view component, std::string_view method, MessageArg arg = {}) {
    bindings_.Add(target, component, method, std::move(arg));
  }
  const std::vector<UIEventBinding>& bindings() const { return bindings_.bindings(); }

  Handle AddListener(std::function<void(float)> listener);
  void RemoveListener(Handle handle);
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void Invoke(float value) const;

 private:
  UIEventBindings bindings_{EventValue::Float};
  std::vector<std::pair<Handle, std::function<void(float)>>> listeners_;
  Handle next_ = 0;
};

}  // namespace engine
