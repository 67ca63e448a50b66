// What core asks of the type registry without depending on it: the name a component's type is
// registered under and its methods callable by name (SceneObject::SendMessage, Component::TypeName).
// The registry installs itself here when it is made and removes itself when it goes; with none
// installed, no type has a registered name or a method. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/SceneObject.h"

namespace engine {

class Component;

class ComponentTypes {
 public:
  // The installed registry, or null.
  static const ComponentTypes* Installed();

  // The name the component's type is registered under, or null for an unregistered type.
  virtual const std::string* NameOf(const Component& component) const = 0;
  virtual bool HasMethod(const Component& component, std::string_view method) const = 0;
  // Throws std::invalid_argument when there is no such method or the argument does not fit it.
  virtual void Invoke(Component& component, std::string_view method, const MessageArg& arg) const = 0;

 protected:
  ComponentTypes() = default;
  ComponentTypes(const ComponentTypes&) = delete;
  ComponentTypes& operator=(const ComponentTypes&) = delete;
  ~ComponentTypes() = default;

  // Makes `types` the installed registry; null removes it.
  static void Install(const ComponentTypes* types);
};

}  // namespace engine
