// The bindings of a UI event: (target object, component type, method, optional argument) entries
// read from a scene file or added at run time, checked against the type registry, saved back and
// called in order. Shared by UIEvent and UIEventFloat. A binding whose target has been destroyed
// is skipped. Main thread only; targets are not owned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

struct UIEventBinding {
  SceneObject* target = nullptr;
  const TypeInfo* component = nullptr;
  std::string method;
  MessageArg arg;            // the argument written with the binding; monostate for none
  bool passesValue = false;  // the method receives the event's own value instead
};

// Whether an event carries a value its bindings may receive.
enum class EventValue { None, Float };

class UIEventBindings {
 public:
  explicit UIEventBindings(EventValue value) : value_(value) {}

  // Reads [ {"target": "@Path", "component": "Type", "method": "Name", "arg": value}, ... ].
  // The checks wait for the file's references: a FieldError names the binding and what is wrong.
  void Load(const nlohmann::json& j, LoadContext& ctx);
  nlohmann::json Save(SaveContext& ctx) const;

  // Adds a binding at run time; throws std::invalid_argument when it does not fit the registry.
  void Add(SceneObject* target, std::string_view component, std::string_view method, MessageArg arg = {});
  void Clear() { bindings_.clear(); }
  const std::vector<UIEventBinding>& bindings() const { return bindings_; }

  // Calls every binding in order, each guarded; `value` goes to the bindings that pass it.
  void Invoke(const MessageArg& value) const;

 private:
  // Resolves the component type and method and fixes the argument; throws FieldError.
  void Check(UIEventBinding& binding, const nlohmann::json* arg) const;

  EventValue value_;
  std::vector<UIEventBinding> bindings_;
};

// True while `object` is part of the current engine's live scene (not destroyed or freed).
bool IsLiveSceneObject(const SceneObject* object);
// True while `component` belongs to an object of the current engine's live scene. The address is
// searched for first, so a freed component is never read.
bool IsLiveComponent(const Component* component);

}  // namespace engine
