// The type registry: each component type describes itself once (name, factory, fields with their
// loaders and savers, methods callable by name, attributes). Scene loading, messages, UI event
// bindings and the inspector all read this one registry. Registration happens at start-up on the
// main thread; lookups are read-only afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/reflect/FieldTraits.h"

namespace engine {

// Any attribute attached to a field or a type (editor decorations and the like).
class Attribute {
 public:
  virtual ~Attribute() = default;
};
using AttributePtr = std::shared_ptr<const Attribute>;

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
  std::function<nlohmann::json(const Component&, SaveContext&)> save;
  std::vector<AttributePtr> attributes;
};

enum class ArgKind { None, Bool, Int, Float, String };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MessageArg&)> invoke;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<AttributePtr> attributes;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

namespace detail {
template <class T>
ArgKind KindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<U, int>) return ArgKind::Int;
  else if constexpr (std::is_same_v<U, float>) return ArgKind::Float;
  else return ArgKind::String;
}

template <class T>
std::remove_cvref_t<T> ArgAs(const MessageArg& arg, std::string_view method) {
  using U = std::remove_cvref_t<T>;
  if (const auto* v = std::get_if<U>(&arg)) return *v;
  if constexpr (std::is_same_v<U, float>)
    if (const auto* i = std::get_if<int>(&arg)) return static_cast<float>(*i);
  throw std::invalid_argument("method '" + std::string(method) + "' takes an argument of another type");
}
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class V>
  TypeBuilder& Field(std::string name, V T::*member, std::vector<AttributePtr> attributes = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldTraits<V>::Name();
    f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      FieldTraits<V>::Load(j, static_cast<T&>(c).*member, ctx);
    };
    f.save = [member](const Component& c, SaveContext& ctx) {
      return FieldTraits<V>::Save(static_cast<const T&>(c).*member, ctx);
    };
    f.attributes = std::move(attributes);
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& Method(std::string name, void (T::*method)()) {
    info_.methods.push_back({std::move(name), ArgKind::None,
                             [method](Component& c, const MessageArg&) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }

  template <class A>
  TypeBuilder& Method(std::string name, void (T::*method)(A)) {
    const std::string n = name;
    info_.methods.push_back({std::move(name), detail::KindOf<A>(),
                             [method, n](Component& c, const MessageArg& arg) {
                               (static_cast<T&>(c).*method)(detail::ArgAs<A>(arg, n));
                             }});
    return *this;
  }

  // Copies the fields and methods of an already registered base type.
  template <class B>
  TypeBuilder& Base();

  TypeBuilder& Attributes(std::vector<AttributePtr> attributes) {
    info_.attributes = std::move(attributes);
    return *this;
  }

 private:
  TypeInfo& info_;
};

class TypeRegistry : private ComponentTypes {
 public:
  static TypeRegistry& Global();

  // Registers T under `name`; registering the same type again returns a builder that changes
  // nothing (so that every test can call the registration functions).
  template <class T>
  TypeBuilder<T> Register(std::string name) {
    auto existing = byType_.find(typeid(T));
    if (existing != byType_.end()) {
      scratch_ = std::make_unique<TypeInfo>();
      return TypeBuilder<T>(*scratch_);
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    auto* raw = info.get();
    byType_.emplace(typeid(T), raw);
    byName_.emplace(std::move(name), std::move(info));
    return TypeBuilder<T>(*raw);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const TypeInfo* Of(const Component& component) const { return Find(typeid(component)); }
  std::vector<const TypeInfo*> All() const;

 private:
  // The one registry answers core's questions about component types while it lives.
  TypeRegistry() { Install(this); }
  ~TypeRegistry() { Install(nullptr); }

  const std::string* NameOf(const Component& component) const override;
  bool HasMethod(const Component& component, std::string_view method) const override;
  void Invoke(Component& component, std::string_view method, const MessageArg& arg) const override;

  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
  std::unique_ptr<TypeInfo> scratch_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  if (const auto* base = TypeRegistry::Global().Find(typeid(B))) {
    info_.fields.insert(info_.fields.begin(), base->fields.begin(), base->fields.end());
    info_.methods.insert(info_.methods.begin(), base->methods.begin(), base->methods.end());
  }
  return *this;
}

// Calls `method` on `component` through the registry; throws std::invalid_argument when the type
// has no such method or the argument does not fit.
void InvokeMethod(Component& component, std::string_view method, const MessageArg& arg = {});

}  // namespace engine
