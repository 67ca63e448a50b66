// Checking, saving and calling UI event bindings.
#include "engine/ui/UIEventBindings.h"

#include <algorithm>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Wording for the error messages of Check, to follow "takes". The return after the switch covers a
// value that matches no enumerator.
const char* KindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "no argument";
    case ArgKind::Bool: return "a bool";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a float";
    case ArgKind::String: return "a string";
  }
  return "?";
}

// Searches the objects and all their descendants, comparing addresses only. `object` is never
// dereferenced, so it may point to freed memory.
bool Contains(const std::vector<std::unique_ptr<SceneObject>>& list, const SceneObject* object) {
  return std::any_of(list.begin(), list.end(),
                     [object](const auto& o) { return o.get() == object || Contains(o->children(), object); });
}

// The same search for a component; what gets read are the objects the scene owns, never
// `component` itself.
bool ContainsComponent(const std::vector<std::unique_ptr<SceneObject>>& list, const Component* component) {
  for (const auto& o : list) {
    for (const auto& c : o->components())
      if (c.get() == component) return true;
    if (ContainsComponent(o->children(), component)) return true;
  }
  return false;
}

// A label such as "Slider.SetValue" for naming the binding when its handler runs.
std::string Describe(const UIEventBinding& b) {
  return (b.component ? b.component->name : std::string("?")) + "." + b.method;
}

// The argument as the method takes it, or none when it does not fit.
std::optional<MessageArg> Convert(const nlohmann::json& j, ArgKind kind) {
  // Strict about types, with one widening: a float method accepts the integer 3 as 3.0, but an
  // integer method refuses 3.0, and a bool method refuses 1.
  switch (kind) {
    case ArgKind::None: return std::nullopt;
    case ArgKind::Bool:
      if (j.is_boolean()) return MessageArg(j.get<bool>());
      break;
    case ArgKind::Int:
      if (j.is_number_integer()) return MessageArg(j.get<int>());
      break;
    case ArgKind::Float:
      if (j.is_number()) return MessageArg(j.get<float>());
      break;
    case ArgKind::String:
      if (j.is_string()) return MessageArg(j.get<std::string>());
      break;
  }
  return std::nullopt;
}

// An empty argument becomes JSON null, which Add reads as "no argument given".
nlohmann::json ToJson(const MessageArg& arg) {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        // Must be `if constexpr`: both branches would otherwise be compiled for monostate, which
        // has no conversion to JSON.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
        else return v;
      },
      arg);
}

}  // namespace

bool IsLiveSceneObject(const SceneObject* object) {
  const auto* engine = Service<Engine>();
  if (!object || !engine) return false;
  // Search by address first: a freed object must not be read.
  if (!Contains(engine->roots(), object) && !Contains(engine->keptRoots(), object)) return false;
  // An object can be found in the tree and already be marked destroyed; it does not count as live.
  return !object->destroyed();
}

// Walks the whole scene in the worst case. Only after the address is found may the component be
// read to reach its object.
bool IsLiveComponent(const Component* component) {
  const auto* engine = Service<Engine>();
  if (!component || !engine) return false;
  if (!ContainsComponent(engine->roots(), component) && !ContainsComponent(engine->keptRoots(), component))
    return false;
  return !component->gameObject()->destroyed();
}

// Needs `b.component` and `b.method` set, and fills in `b.arg` and `b.passesValue`. Load and Add
// both go through it, so bindings from the scene file and from code obey the same rules; it
// reports a misfit by throwing FieldError.
void UIEventBindings::Check(UIEventBinding& b, const nlohmann::json* arg) const {
  const auto* method = b.component->FindMethod(b.method);
  if (!method) throw FieldError("method '" + b.method + "' not found on component " + b.component->name);
  const std::string where = "method '" + b.method + "' on component " + b.component->name;
  // Stays false when an argument is written, so that argument wins over the event's own value even
  // on a float event.
  b.passesValue = false;
  if (arg) {
    if (method->arg == ArgKind::None)
      throw FieldError(where + " takes no argument, but the binding gives " + JsonTypeName(*arg));
    auto converted = Convert(*arg, method->arg);
    if (!converted) throw FieldError(where + " takes " + KindName(method->arg) + ", found " + JsonTypeName(*arg));
    b.arg = std::move(*converted);
    return;
  }
  b.arg = std::monostate{};
  if (method->arg == ArgKind::None) return;
  // A float method without an "arg" is accepted on an event that carries a float, and gets the
  // value at each call. On an event without a value the same binding falls through to the error.
  if (method->arg == ArgKind::Float && value_ == EventValue::Float) {
    b.passesValue = true;
    return;
  }
  throw FieldError(where + " takes " + KindName(method->arg) + "; the binding needs an \"arg\"");
}

// Works in two passes: the shape of each entry is checked now, while targets and methods are
// resolved in deferred callbacks. These capture `this` and an index, so this object must stay
// where it is and keep its entries until they have run.
void UIEventBindings::Load(const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array())
    throw FieldError("expected an array of bindings {\"target\", \"component\", \"method\"}, found " + JsonTypeName(j));
  // The previous bindings are dropped before the entries are checked, so a failed load does not
  // bring them back. Sizing the list up front gives every deferred callback its slot.
  bindings_.clear();
  bindings_.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    const std::string which = "binding " + std::to_string(i) + ": ";
    if (!e.is_object()) throw FieldError(which + "expected an object, found " + JsonTypeName(e));
    // Rejects unknown keys, so a misspelt "arg" is reported instead of being silently ignored.
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
        throw FieldError(which + "unknown key '" + it.key() + "' (expected target, component, method, arg)");
    // `contains` must come first: indexing a const JSON object with a missing key is undefined.
    for (const char* key : {"target", "component", "method"})
      if (!e.contains(key) || !e[key].is_string()) throw FieldError(which + "\"" + key + "\" must be a text");
    bindings_[i].method = e["method"].get<std::string>();
    // Checked once every object of the file exists.
    ctx.Defer([this, i, e, which, &ctx] {
      // The entry and its label were captured by copy, so this does not depend on `j` still
      // existing.
      auto& b = bindings_[i];
      try {
        b.target = ctx.ResolveObject(e["target"].get<std::string>());
        const auto type = e["component"].get<std::string>();
        b.component = TypeRegistry::Global().Find(type);
        if (!b.component) throw FieldError("component type \"" + type + "\" is not registered");
        const auto arg = e.find("arg");
        // An absent "arg" is passed as a null pointer and may mean "use the event's value". An
        // "arg" written as null is passed on as a value, and fits no method.
        Check(b, arg == e.end() ? nullptr : &*arg);
      } catch (const FieldError& error) {
        // Adds the position in the array, such as "binding 2: ", which Check does not know.
        throw FieldError(which + error.what());
      }
    });
  }
}

nlohmann::json UIEventBindings::Save(SaveContext& ctx) const {
  auto out = nlohmann::json::array();
  for (const auto& b : bindings_) {
    // Entries whose target is gone are left out, so the saved array can be shorter than the list.
    if (!b.component || !IsLiveSceneObject(b.target)) continue;
    nlohmann::json e{{"target", ctx.ReferenceTo(b.target)}, {"component", b.component->name}, {"method", b.method}};
    // A binding that passes the event's value has an empty argument and is saved without "arg";
    // loading it into the same kind of event sets passesValue again.
    if (!std::holds_alternative<std::monostate>(b.arg)) e["arg"] = ToJson(b.arg);
    out.push_back(std::move(e));
  }
  return out;
}

void UIEventBindings::Add(SceneObject* target, std::string_view component, std::string_view method, MessageArg arg) {
  if (!target) throw std::invalid_argument("a UI event binding needs a target object");
  UIEventBinding b;
  b.target = target;
  b.method = std::string(method);
  b.component = TypeRegistry::Global().Find(component);
  if (!b.component) throw std::invalid_argument("component type \"" + std::string(component) + "\" is not registered");
  // Goes through JSON so that Check converts a run-time argument just as it does one from a file:
  // an int 3 given to a float method is stored as 3.0.
  const nlohmann::json j = ToJson(arg);
  try {
    Check(b, j.is_null() ? nullptr : &j);
  } catch (const FieldError& e) {
    // Callers from code get std::invalid_argument for every misfit; FieldError is kept for
    // loading.
    throw std::invalid_argument(e.what());
  }
  // Appended only after all checks passed, so a failed Add leaves the list unchanged. Whether the
  // target has such a component is not checked here; Invoke finds that out.
  bindings_.push_back(std::move(b));
}

void UIEventBindings::Invoke(const MessageArg& value) const {
  // A binding may change this list (a handler that rebinds); call a copy.
  const auto snapshot = bindings_;
  for (const auto& b : snapshot) {
    // Tested for each binding just before its call, because an earlier handler in this loop may
    // have destroyed the target.
    if (!b.component || !IsLiveSceneObject(b.target)) continue;
    Component* receiver = nullptr;
    // The component is looked up at each call, so one added or replaced after binding is found. If
    // the object has several of this type, only the first is called.
    for (const auto& c : b.target->components())
      if (TypeRegistry::Global().Of(*c) == b.component) {
        receiver = c.get();
        break;
      }
    if (!receiver) {
      Log::Error("UI event: object '" + b.target->path() + "' has no component " + b.component->name + " for method '" +
                 b.method + "'");
      // One binding without a receiver does not keep the rest from running.
      continue;
    }
    const auto* method = b.component->FindMethod(b.method);
    if (!method) continue;  // checked when bound; the registry does not lose methods
    // Built before the call, while the target is known to be live; the handler itself may destroy
    // it.
    const std::string what = "UI event " + Describe(b) + " on '" + b.target->path() + "'";
    const MessageArg& arg = b.passesValue ? value : b.arg;
    Engine::Guard(what.c_str(), [&] { method->invoke(*receiver, arg); });
  }
}

}  // namespace engine
