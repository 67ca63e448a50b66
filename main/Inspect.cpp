// The inspect command: the scene, the object, the edits and the two printings. Every edit is made
// before anything is printed, and names and texts from the scene or the command line reach the
// terminal with their control bytes escaped.
#include "main/Inspect.h"

#include <ostream>
#include <stdexcept>

#include "app/AppTypes.h"
#include "engine/core/PrintableText.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/runtime/Runtime.h"
#include "inspector/Fennick.h"
#include "inspector/FennickAttributes.h"
#include "inspector/InspectorLayout.h"

namespace soundboard {
namespace {

using Vintrel::Fennick::Core::Fennick;

// Marks a mistake in a --set argument, which RunInspect answers with exit code 2 and the edit's
// text; other exceptions end with 1.
class BadEdit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Name" or "Root/Child/...": an active object of the scene.
engine::SceneObject* FindObject(const std::string& path) {
  // "Root/A/B" splits at the first slash: "Root" is looked up in the scene, then "A/B" below its
  // transform. Without a slash, substr takes the whole text as the name.
  const auto slash = path.find('/');
  auto* root = engine::SceneObject::Find(path.substr(0, slash));
  if (!root || slash == std::string::npos) return root;
  auto* found = root->transform().Find(path.substr(slash + 1));
  return found ? &found->gameObject() : nullptr;
}

// Resolves references of an edited value at once, against the live scene.
class EditContext : public engine::LoadContext {
 public:
  // The scene is already loaded and this context lives only for one edit, so there is no later
  // moment at which a stored fixup could run.
  void Defer(std::function<void()> fixup) override { fixup(); }
  engine::SceneObject* ResolveObject(std::string_view reference) override {
    // A leading @ is optional: "@Root/A" and "Root/A" lead to the same object.
    const std::string path(reference.starts_with('@') ? reference.substr(1) : reference);
    if (auto* object = FindObject(path)) return object;
    throw engine::FieldError("no object '" + path + "'");
  }
};

// FIELD=VALUE on the first component of `object` with that field shown in the inspector; a text
// field takes VALUE as it is, any other field as a scene file value (a bare word is a name).
void Edit(engine::SceneObject& object, const std::string& edit) {
  // The first equals sign splits, so "label=a=b" sets "a=b" and "label=" sets an empty text. An
  // empty field name is refused.
  const auto equals = edit.find('=');
  if (equals == std::string::npos || equals == 0) throw BadEdit("expected FIELD=VALUE");
  const std::string name = edit.substr(0, equals);
  const std::string text = edit.substr(equals + 1);
  for (const auto& component : object.components()) {
    const auto* info = engine::TypeRegistry::Global().Of(*component);
    // A component without type information or without the field is skipped. The first one that has
    // it decides: if its field may not be edited, the edit fails and later components are not
    // tried.
    const auto* field = info ? info->FindField(name) : nullptr;
    if (!field) continue;
    const auto& attrs = field->attributes;
    if (!Vintrel::Fennick::Editor::FieldShows(*component, *field))
      throw BadEdit("field '" + name + "' is not shown in the inspector");
    using namespace Vintrel::Fennick::FennickAttributes;
    if (Fennick::Attributes::ReturnAttributeFromAttributes<MakeFieldButtonAttribute>(attrs))
      throw BadEdit("field '" + name + "' is a button");
    if (Fennick::Attributes::ReturnAttributeFromAttributes<DisplayFieldOnlyAttribute>(attrs))
      throw BadEdit("field '" + name + "' is display-only");
    nlohmann::json value;
    if (field->typeName == "string" || field->typeName == "string?") {
      value = text;
    } else {
      // With exceptions switched off, a text that is not JSON comes back as discarded and is then
      // taken as a string: 3 becomes a number, true a boolean, Boing a text.
      value = nlohmann::json::parse(text, nullptr, false);
      if (value.is_discarded()) value = text;
    }
    EditContext context;
    try {
      // A failed load, including an unknown object from EditContext, becomes BadEdit so that it is
      // reported against its --set argument.
      field->load(*component, value, context);
    } catch (const engine::FieldError& e) {
      throw BadEdit(e.what());
    }
    // Called after the load, so the method sees the new value.
    if (const auto* change = Fennick::Attributes::ReturnAttributeFromAttributes<OnInspectorChangeAttribute>(attrs))
      Fennick::CallMethods::InvokeMethod(*component, change->methodName());
    return;
  }
  throw BadEdit("no component of '" + object.name() + "' has a field '" + name + "'");
}

// The components of `object` as Editor::Inspect lays them out, each text of the scene escaped
// before the rows get their colour codes.
std::string Listing(const engine::SceneObject& object, bool colours) {
  std::string out;
  for (const auto& component : object.components()) {
    auto rows = Vintrel::Fennick::Editor::LayOut(*component);
    for (auto& row : rows)
      for (auto& span : row) span.text = engine::PrintableText(span.text);
    if (!out.empty()) out += "\n";
    out += Vintrel::Fennick::Editor::Write(rows, colours);
  }
  return out;
}

}  // namespace

int RunInspect(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err) {
  if (cmd.logLevel) engine::Log::SetLevel(*cmd.logLevel);
  const auto& inspect = *cmd.inspect;
  const bool colours = env.stdoutIsTerminal && !env.noColor;
  try {
    engine::RuntimeOptions options;
    options.seed = cmd.seed;
    if (cmd.resources) options.resourceRoots = {*cmd.resources};
    engine::Runtime runtime(std::move(options));
    RegisterAppTypes();
    try {
      runtime.LoadScene(cmd.scene);
    } catch (const std::exception& e) {
      err << engine::PrintableText(e.what()) << '\n';
      return 1;
    }
    auto* object = FindObject(inspect.object);
    if (!object) {
      err << engine::PrintableText("inspect: no object '" + inspect.object + "' in the scene " + cmd.scene) << '\n';
      return 2;
    }
    const std::string before = Listing(*object, colours);
    for (const auto& edit : inspect.sets) {
      try {
        Edit(*object, edit);
      } catch (const BadEdit& e) {
        err << engine::PrintableText("--set " + edit + ": " + e.what()) << '\n';
        return 2;
      }
    }
    out << before;
    if (inspect.sets.empty()) return 0;
    std::string after = "\nAfter";
    for (const auto& edit : inspect.sets) after += " --set " + engine::PrintableText(edit);
    out << after << ":\n\n" << Listing(*object, colours);
    return 0;
  } catch (const std::exception& e) {
    err << engine::PrintableText(e.what()) << '\n';
    return 1;
  }
}

}  // namespace soundboard
