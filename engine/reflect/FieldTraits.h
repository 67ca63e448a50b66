// How a field of a given C++ type is read from and written to a scene file (JSON). Plain values,
// enums (by number or by the names declared next to the enum), lists, vectors, colours, and
// references to objects and components ("@Root/Child" paths, resolved once every object of the
// file exists). Types of their own provide `LoadField(json, LoadContext&)` and
// `SaveField(SaveContext&)` members.
// Traits of a type held by value (`kByValue`: its load depends on the file value alone and sets the
// whole of it, its save hooks nothing, and loading what it saved gives back an equal value) let a
// value be read once and set on many fields, and a field be copied by assignment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;
class Component;

// A value in a scene file that does not fit its field; the loader adds the file, object and field.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Queues work that needs every object of the file to exist (references); errors thrown there
  // are reported against the field that queued it.
  virtual void Defer(std::function<void()> fixup) = 0;
  // "@Root/Child/Grandchild": an object of the file being loaded, else of the live scene.
  // Throws FieldError when nothing is found.
  virtual SceneObject* ResolveObject(std::string_view reference) = 0;
};

class SaveContext {
 public:
  virtual ~SaveContext() = default;
  virtual std::string ReferenceTo(const SceneObject* object) = 0;
};

// An enum's values go by name in scene files when a function `EnumNames(E)`, declared next to the
// enum and found by argument-dependent lookup, gives its pairs of name and value:
//   constexpr auto EnumNames(FitMode) {
//     return std::to_array<std::pair<std::string_view, FitMode>>(
//         {{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}});
//   }
// A number is read as the value with that number either way.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  {EnumNames(e)};
};

std::string JsonTypeName(const nlohmann::json& j);

template <class T, class = void>
struct FieldTraits;

namespace detail {
// A JSON integer as an I, when it lies within I's range: a larger number is a bad value, not one
// that wraps.
template <class I>
I IntegerIn(const nlohmann::json& j) {
  using Limits = std::numeric_limits<I>;
  const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max())
                                           : j.get<std::int64_t>() >= static_cast<std::int64_t>(Limits::min()) &&
                                                 j.get<std::int64_t>() <= static_cast<std::int64_t>(Limits::max());
  if (!fits)
    throw FieldError("expected an integer from " + std::to_string(Limits::min()) + " to " +
                     std::to_string(Limits::max()) + ", found " + JsonTypeName(j));
  return j.is_number_unsigned() ? static_cast<I>(j.get<std::uint64_t>()) : static_cast<I>(j.get<std::int64_t>());
}

// A JSON number as a float, when a float holds it: a number beyond the largest float is a bad
// value, not infinity.
float FloatIn(const nlohmann::json& j);
}  // namespace detail

// True when the traits of T declare it held by value (see the top of this file).
template <class T>
concept FieldByValue = requires {
  requires FieldTraits<T>::kByValue;
};

template <class T>
concept HasOwnFieldIO = requires(T t, const T ct, const nlohmann::json& j, LoadContext& l, SaveContext& s) {
  t.LoadField(j, l);
  { ct.SaveField(s) } -> std::convertible_to<nlohmann::json>;
};

template <HasOwnFieldIO T>
struct FieldTraits<T> {
  static const char* Name() { return T::kFieldTypeName; }
  static void Load(const nlohmann::json& j, T& v, LoadContext& ctx) { v.LoadField(j, ctx); }
  static nlohmann::json Save(const T& v, SaveContext& ctx) { return v.SaveField(ctx); }
};

template <>
struct FieldTraits<bool> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "bool"; }
  static void Load(const nlohmann::json& j, bool& v, LoadContext&) {
    if (!j.is_boolean()) throw FieldError("expected true or false, found " + JsonTypeName(j));
    v = j.get<bool>();
  }
  static nlohmann::json Save(bool v, SaveContext&) { return v; }
};

template <>
struct FieldTraits<int> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "int"; }
  static void Load(const nlohmann::json& j, int& v, LoadContext&) {
    if (!j.is_number_integer()) throw FieldError("expected an integer, found " + JsonTypeName(j));
    v = detail::IntegerIn<int>(j);
  }
  static nlohmann::json Save(int v, SaveContext&) { return v; }
};

template <>
struct FieldTraits<float> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "float"; }
  static void Load(const nlohmann::json& j, float& v, LoadContext&) {
    if (!j.is_number()) throw FieldError("expected a number, found " + JsonTypeName(j));
    v = detail::FloatIn(j);
  }
  static nlohmann::json Save(float v, SaveContext&) { return v; }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "string"; }
  static void Load(const nlohmann::json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected a text, found " + JsonTypeName(j));
    v = j.get<std::string>();
  }
  static nlohmann::json Save(const std::string& v, SaveContext&) { return v; }
};

// A text that may be absent ("no string at all"): null in the file.
template <>
struct FieldTraits<std::optional<std::string>> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "string?"; }
  static void Load(const nlohmann::json& j, std::optional<std::string>& v, LoadContext&) {
    if (j.is_null()) v.reset();
    else if (j.is_string()) v = j.get<std::string>();
    else throw FieldError("expected a text or null, found " + JsonTypeName(j));
  }
  static nlohmann::json Save(const std::optional<std::string>& v, SaveContext&) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
  }
};

namespace detail {
// Whether saving an enum value and loading what was saved gives the value back: the number fits in
// an int, and no name of the enum's table (when it has one, known at compile time) stands for two
// values.
template <class E>
constexpr bool EnumRoundTrips() {
  if constexpr (sizeof(E) > sizeof(int)) {
    return false;
  } else if constexpr (!NamedEnum<E>) {
    return true;
  } else if constexpr (requires { typename std::integral_constant<std::size_t, EnumNames(E{}).size()>; }) {
    constexpr auto names = EnumNames(E{});
    for (std::size_t i = 0; i < names.size(); ++i)
      for (std::size_t k = 0; k < i; ++k)
        if (names[i].first == names[k].first && names[i].second != names[k].second) return false;
    return true;
  } else {
    return false;
  }
}
}  // namespace detail

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kByValue = detail::EnumRoundTrips<E>();
  static const char* Name() { return "enum"; }
  static void Load(const nlohmann::json& j, E& v, LoadContext&) {
    if (j.is_number_integer()) {
      v = static_cast<E>(detail::IntegerIn<std::underlying_type_t<E>>(j));
    } else if (j.is_string()) {
      const auto name = j.get<std::string>();
      if constexpr (NamedEnum<E>) {
        for (const auto& [n, e] : EnumNames(E{})) {
          if (n == name) {
            v = e;
            return;
          }
        }
      }
      throw FieldError("unknown value \"" + name + "\"");
    } else {
      throw FieldError("expected a name or a number, found " + JsonTypeName(j));
    }
  }
  static nlohmann::json Save(E v, SaveContext&) {
    if constexpr (NamedEnum<E>) {
      for (const auto& [n, e] : EnumNames(v))
        if (e == v) return std::string(n);
    }
    return static_cast<int>(v);
  }
};

namespace detail {
// The N numbers of a JSON array of exactly N numbers.
template <std::size_t N>
std::array<float, N> Floats(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != N)
    throw FieldError("expected an array of " + std::to_string(N) + " numbers, found " + JsonTypeName(j));
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto& e = j[i];
    if (!e.is_number()) throw FieldError("expected numbers in the array, found " + JsonTypeName(e));
    out[i] = FloatIn(e);
  }
  return out;
}
}  // namespace detail

template <>
struct FieldTraits<Vector2> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "Vector2"; }
  static void Load(const nlohmann::json& j, Vector2& v, LoadContext&) {
    const auto f = detail::Floats<2>(j);
    v = {f[0], f[1]};
  }
  static nlohmann::json Save(const Vector2& v, SaveContext&) { return {v.x, v.y}; }
};

template <>
struct FieldTraits<Vector3> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "Vector3"; }
  static void Load(const nlohmann::json& j, Vector3& v, LoadContext&) {
    const auto f = detail::Floats<3>(j);
    v = {f[0], f[1], f[2]};
  }
  static nlohmann::json Save(const Vector3& v, SaveContext&) { return {v.x, v.y, v.z}; }
};

// Colours: [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
  static constexpr bool kByValue = true;
  static const char* Name() { return "Color"; }
  static void Load(const nlohmann::json& j, Color& v, LoadContext&);
  static nlohmann::json Save(const Color& v, SaveContext&) { return {v.r, v.g, v.b, v.a}; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool kByValue = FieldByValue<T>;
  static const char* Name() { return "list"; }
  static void Load(const nlohmann::json& j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) throw FieldError("expected an array, found " + JsonTypeName(j));
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        FieldTraits<T>::Load(j[i], v[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static nlohmann::json Save(const std::vector<T>& v, SaveContext& ctx) {
    auto out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(FieldTraits<T>::Save(e, ctx));
    return out;
  }
};

template <>
struct FieldTraits<SceneObject*> {
  static const char* Name() { return "SceneObject"; }
  static void Load(const nlohmann::json& j, SceneObject*& v, LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a reference \"@Path/To/Object\", found " + JsonTypeName(j));
    ctx.Defer([&v, reference = j.get<std::string>(), &ctx] { v = ctx.ResolveObject(reference); });
  }
  static nlohmann::json Save(const SceneObject* v, SaveContext& ctx) {
    return v ? nlohmann::json(ctx.ReferenceTo(v)) : nlohmann::json(nullptr);
  }
};

// A reference to a component: the path of its object; the component is found there by type.
template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static const char* Name() { return "ComponentRef"; }
  static void Load(const nlohmann::json& j, C*& v, LoadContext& ctx);
  static nlohmann::json Save(const C* v, SaveContext& ctx);
};

}  // namespace engine

#include "engine/core/SceneObject.h"

template <class C>
void engine::FieldTraits<C*, std::enable_if_t<std::is_base_of_v<engine::Component, C>>>::Load(const nlohmann::json& j,
                                                                                              C*& v, LoadContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a reference \"@Path/To/Object\", found " + JsonTypeName(j));
  ctx.Defer([&v, reference = j.get<std::string>(), &ctx] {
    auto* object = ctx.ResolveObject(reference);
    v = object->GetComponent<C>();
    if (!v) throw FieldError("object '" + object->path() + "' has no component of the referenced type");
  });
}

template <class C>
nlohmann::json engine::FieldTraits<C*, std::enable_if_t<std::is_base_of_v<engine::Component, C>>>::Save(
    const C* v, SaveContext& ctx) {
  return v ? nlohmann::json(ctx.ReferenceTo(v->gameObject())) : nlohmann::json(nullptr);
}
