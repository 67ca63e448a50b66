// The type registry: each component type describes itself once (name, factory, fields with their
// loaders and savers, methods callable by name, field attributes). A type's description lives with
// the type, in `static void Describe(engine::TypeBuilder<T>& type)`, which Register<T> runs; a
// type without a Describe of its own is described by the one it inherits from a base class, and a
// type with one lists there whatever it inherits that scenes should set.
// Scene loading, messages, UI event bindings and the inspector all read this one registry.
// Registration happens at start-up on the main thread; lookups are read-only afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/reflect/FieldTraits.h"

namespace engine {

// Any attribute attached to a field (editor decorations and the like).
class Attribute {
 public:
  virtual ~Attribute() = default;
};
using AttributePtr = std::shared_ptr<const Attribute>;

// Sets one field of a component to a value read beforehand.
using FieldSetter = std::function<void(Component&)>;

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
  std::function<nlohmann::json(const Component&, SaveContext&)> save;
  // Set only for a field of a type held by value (FieldByValue): `parse` reads a file value once,
  // throwing what `load` would, into a setter that any number of components of the type can take
  // it from; `copy` sets the field of one component to the value of another's. Each does what
  // `load` of that value, or of what `save` writes, does. Other fields go through load and save.
  std::function<FieldSetter(const nlohmann::json&)> parse;
  std::function<void(const Component& from, Component& to)> copy;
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

// Adds fields and methods to the description of T. Members may be T's own or a base class's, so
// a type lists what it inherits without naming the member's type.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class V, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, V C::*member,
                                                      std::vector<AttributePtr> attributes = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldTraits<V>::Name();
    f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      FieldTraits<V>::Load(j, static_cast<T&>(c).*member, ctx);
    };
    f.save = [member](const Component& c, SaveContext& ctx) {
      return FieldTraits<V>::Save(static_cast<const T&>(c).*member, ctx);
    };
    if constexpr (FieldByValue<V>) {
      f.parse = [member](const nlohmann::json& j) -> FieldSetter {
        // Loading a value of this type uses no context; this one refuses any use.
        struct NoContext : LoadContext {
          void Defer(std::function<void()>) override { throw std::logic_error("a value field deferred work"); }
          SceneObject* ResolveObject(std::string_view) override {
            throw std::logic_error("a value field resolved a reference");
          }
        } none;
        V value{};
        FieldTraits<V>::Load(j, value, none);
        return [member, value = std::move(value)](Component& c) { static_cast<T&>(c).*member = value; };
      };
      f.copy = [member](const Component& from, Component& to) {
        static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
      };
    }
    f.attributes = std::move(attributes);
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class C>
  requires std::is_base_of_v<C, T> TypeBuilder& Method(std::string name, void (C::*method)()) {
    info_.methods.push_back({std::move(name), ArgKind::None,
                             [method](Component& c, const MessageArg&) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }

  template <class A, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& Method(std::string name, void (C::*method)(A)) {
    const std::string n = name;
    info_.methods.push_back({std::move(name), detail::KindOf<A>(), [method, n](Component& c, const MessageArg& arg) {
                               (static_cast<T&>(c).*method)(detail::ArgAs<A>(arg, n));
                             }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

namespace detail {

// The class a Describe function describes: C for `void (*)(TypeBuilder<C>&)`.
template <class F>
struct DescribedClass {};
template <class C>
struct DescribedClass<void (*)(TypeBuilder<C>&)> {
  using type = C;
};

// Runs T's own Describe, or else the one it inherits from a base class B, with a builder for B on
// T's description: B's loaders and methods then act on the B part of a T.
template <class T>
void RunDescribe(TypeInfo& info) {
  if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
    TypeBuilder<T> builder(info);
    T::Describe(builder);
  } else if constexpr (requires { typename DescribedClass<decltype(&T::Describe)>::type; }) {
    using B = typename DescribedClass<decltype(&T::Describe)>::type;
    static_assert(std::is_base_of_v<B, T>, "Describe takes a builder of its own class");
    TypeBuilder<B> builder(info);
    T::Describe(builder);
  }
}

}  // namespace detail

class TypeRegistry : private ComponentTypes {
 public:
  static TypeRegistry& Global();

  // Registers T under `name` and runs its description (see RunDescribe); the builder it answers
  // adds to that. Registering the same type again describes nothing and answers a builder that
  // changes nothing (so that every test can call the registration functions).
  template <class T>
  TypeBuilder<T> Register(std::string name) {
    if (byType_.contains(typeid(T))) {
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
    detail::RunDescribe<T>(*raw);
    return TypeBuilder<T>(*raw);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const TypeInfo* Of(const Component& component) const { return Find(typeid(component)); }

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

// Calls `method` on `component` through the registry; throws std::invalid_argument when the type
// has no such method or the argument does not fit.
void InvokeMethod(Component& component, std::string_view method, const MessageArg& arg = {});

}  // namespace engine
