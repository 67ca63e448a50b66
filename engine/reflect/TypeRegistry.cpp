// The registry's lookups, method invocation, the answers it gives core (type names and methods for
// messages) and the shared field loaders.
#include "engine/reflect/TypeRegistry.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

// The first field of that name wins. The pointer goes into the `fields` vector, so adding a field
// through a builder may invalidate it.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const auto& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

// Built on the first call, and its constructor then installs it as the one that answers core.
TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

// Matches the exact type only, with no search through base classes. The pointers here are borrowed
// from byName_, which owns the descriptions.
const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

void InvokeMethod(Component& component, std::string_view method, const MessageArg& arg) {
  const auto* info = TypeRegistry::Global().Of(component);
  const auto* m = info ? info->FindMethod(method) : nullptr;
  // An unregistered component type ends in the same error as a missing method.
  if (!m)
    throw std::invalid_argument("component " + component.TypeName() + " has no method '" + std::string(method) + "'");
  // The stored call checks the argument: an int is accepted for a float parameter, other
  // mismatches throw, and a method without parameters ignores it.
  m->invoke(component, arg);
}

const std::string* TypeRegistry::NameOf(const Component& component) const {
  const auto* info = Of(component);
  return info ? &info->name : nullptr;
}

bool TypeRegistry::HasMethod(const Component& component, std::string_view method) const {
  const auto* info = Of(component);
  return info && info->FindMethod(method);
}

void TypeRegistry::Invoke(Component& component, std::string_view method, const MessageArg& arg) const {
  InvokeMethod(component, method, arg);
}

std::string JsonTypeName(const nlohmann::json& j) {
  if (j.is_string()) return "the text \"" + j.get<std::string>() + "\"";
  if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
  if (j.is_number()) return "the number " + j.dump();
  if (j.is_null()) return "null";
  if (j.is_array()) return "an array";
  return "an object";
}

float detail::FloatIn(const nlohmann::json& j) {
  const double value = j.get<double>();
  // Written as a negation so that NaN fails as well. It must come before the cast, because
  // converting a double outside float's range is undefined; 1e39 is refused here.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
    throw FieldError("expected a number from -3.4028235e38 to 3.4028235e38, found " + JsonTypeName(j));
  return static_cast<float>(value);
}

void FieldTraits<Color>::Load(const nlohmann::json& j, Color& v, LoadContext&) {
  if (j.is_string()) {
    const auto s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    // The lengths are checked because %2x is content with one digit and sscanf ignores trailing
    // text. "#FF8000" gives 255, 128 and 0, and alpha keeps its 255, so the colour is opaque.
    const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
                    (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
    if (!ok) throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + JsonTypeName(j));
    v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    return;
  }
  // Three numbers are taken as an opaque colour.
  if (j.is_array() && j.size() == 3) {
    const auto f = detail::Floats<3>(j);
    v = {f[0], f[1], f[2], 1.0f};
    return;
  }
  // Whatever is left, including values that are not arrays, gets its error from Floats, which asks
  // for exactly 4 numbers. Components are stored as read, without clamping to 0..1.
  const auto f = detail::Floats<4>(j);
  v = {f[0], f[1], f[2], f[3]};
}

}  // namespace engine
