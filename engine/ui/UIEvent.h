// An event a UI component raises (a click, a press): the bindings written in the scene file,
// then the listeners added at run time, called in that order by Invoke, each guarded so that one
// failing handler does not stop the others. A scene-file field ("UIEvent"). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/UIEventBindings.h"

namespace engine {

class UIEvent {
 public:
  static constexpr const char* kFieldTypeName = "UIEvent";
  using Handle = std::uint64_t;

  void LoadField(const nlohmann::json& j, LoadContext& ctx) { bindings_.Load(j, ctx); }
  nlohmann::json SaveField(SaveContext& ctx) const { return bindings_.Save(ctx); }

  // Binds a registered method at run time (std::invalid_argument when it does not fit).
  void AddBinding(SceneObject* target, std::string_view component, std::string_view method, MessageArg arg = {}) {
    bindings_.Add(target, component, method, std::move(arg));
  }
  const std::vector<UIEventBinding>& bindings() const { return bindings_.bindings(); }

  Handle AddListener(std::function<void()> listener);
  void RemoveListener(Handle handle);
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void Invoke() const;

 private:
  UIEventBindings bindings_{EventValue::None};
  std::vector<std::pair<Handle, std::function<void()>>> listeners_;
  Handle next_ = 0;
};

}  // namespace engine
