// Fennick's colour tables, attribute queries and method invoker.
#include "inspector/Fennick.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/reflect/FieldAttributes.h"
#include "inspector/FennickAttributes.h"

namespace Vintrel::Fennick::Core {
namespace {

// Turns the editor theme flag into concrete greys, maps colour names to engine colours, and
// searches a field's attribute list by run-time class. The theme is read afresh on each call, so a
// colour already handed out does not follow a later switch. The attribute queries compare exact
// classes and share one linear search. Method invocation goes through the type registry and ends
// in a log line, not an exception, when nothing matches.
engine::Color Grey(int level) {
  const float v = static_cast<float>(level) / 255.0f;
  return {v, v, v, 1};
}

// The class's name with its namespaces, as the compiler spells it.
std::string FullName(const std::type_info& type) {
  // With a null buffer __cxa_demangle allocates the result with malloc, so it has to be released
  // with std::free, not delete. When demangling fails the mangled name is returned, so the caller
  // still has something to log.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

engine::Color Fennick::Colors::ConvertToEngineColor(FennickEnums::Color c) {
  using C = FennickEnums::Color;
  switch (c) {
    case C::black: return {0, 0, 0, 1};
    case C::blue: return {0, 0, 1, 1};
    case C::cyan: return {0, 1, 1, 1};
    case C::green: return {0, 1, 0, 1};
    case C::grey: return {0.5f, 0.5f, 0.5f, 1};
    case C::magenta: return {1, 0, 1, 1};
    case C::red: return {1, 0, 0, 1};
    // A slightly warm yellow, about (1, 0.92, 0.016), not pure (1, 1, 0).
    case C::yellow: return {1, 235 / 255.0f, 4 / 255.0f, 1};
    case C::white: return {1, 1, 1, 1};
  }
  // Reached only by a value cast from outside the names, since each case above returns.
  return {1, 1, 1, 1};
}

engine::Color Fennick::Colors::GetForeGroundColorAccordingToEditorTheme() {
  // Light grey 194 (about 0.76) on the dark theme, dark grey 56 (about 0.22) on the light one.
  return Grey(Globals::isProSkin ? 194 : 56);
}

engine::Color Fennick::Colors::GetBackgroundColorAccordingToEditorTheme() {
  return Globals::isProSkin ? Styles::proSkinBackGroundColor : Styles::notProSkinBackGroundColor;
}

engine::Color Fennick::Colors::GetColorAccordingToEditorThemeForError() { return Grey(Globals::isProSkin ? 255 : 0); }

bool Fennick::Attributes::DoAttributesContainFennickAttrbiute(AttributeList fieldAttributes) {
  bool result = false;
  for (const auto& attr : fieldAttributes) result = IsAttributeAnFennickAttribute(attr.get());
  return result;
}

bool Fennick::Attributes::IsAttributeAnFennickAttribute(const engine::Attribute* attr) {
  using namespace FennickAttributes;
  // Built on the first call and kept. A new decoration class must be added here, and the array's
  // size raised with it, to be recognised; a class derived from a listed one does not match by
  // itself.
  static const std::array<std::type_index, 17> kClasses = {
      typeid(DrawLineAttribute),
      typeid(DrawTitleAttribute),
      typeid(DrawSpaceAttribute),
      typeid(Array),
      typeid(DisplayFieldOnlyAttribute),
      typeid(OnInspectorChangeAttribute),
      typeid(HideFieldOnlyAttribute),
      typeid(ShowFieldIfAttribute),
      typeid(HideFieldIfAttribute),
      typeid(MakeFieldButtonAttribute),
      typeid(LayoutFoldOutBeginAttribute),
      typeid(LayoutFoldOutEndAttribute),
      typeid(LayoutHorizontalBeginAttribute),
      typeid(LayoutHorizontalEndAttribute),
      typeid(LayoutIndentBeginAttribute),
      typeid(LayoutIndentEndAttribute),
      typeid(LayoutVerticalSpaceAttribute),
  };
  // Must come before the typeid below, which throws std::bad_typeid for a dereferenced null
  // pointer.
  if (!attr) return false;
  const std::type_index type = typeid(*attr);
  for (const auto& c : kClasses)
    if (c == type) return true;
  return false;
}

const engine::Attribute* Fennick::Attributes::ReturnAttributeFromAttributes(AttributeList attributes,
                                                                            std::type_index type) {
  for (const auto& attr : attributes)
    if (attr && std::type_index(typeid(*attr)) == type) return attr.get();
  return nullptr;
}

bool Fennick::Attributes::DoAttributesContainUsingHideInInspector(AttributeList fieldAttributes) {
  return DoAttributesContainThisAttributeType(fieldAttributes, typeid(engine::HideInInspectorAttribute));
}

bool Fennick::Attributes::DoAttributesContainThisAttributeType(AttributeList attributes,
                                                               std::type_index typeOfAttribute) {
  return ReturnAttributeFromAttributes(attributes, typeOfAttribute) != nullptr;
}

void Fennick::CallMethods::InvokeMethod(engine::Component& target, std::string_view methodName) {
  if (const auto* info = engine::TypeRegistry::Global().Of(target)) {
    for (const auto& method : info->methods) {
      // A method of the same name that takes an argument is passed over, so the search can still
      // find a later one without.
      if (method.name == methodName && method.arg == engine::ArgKind::None) {
        method.invoke(target, {});
        return;
      }
    }
  }
  // Reached both when the class is not in the registry and when it has no fitting method; the
  // message does not tell the two apart.
  engine::Log::Error("Method '" + std::string(methodName) + "' not found in " + FullName(typeid(target)));
}

}  // namespace Vintrel::Fennick::Core
