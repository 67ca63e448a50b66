// The helpers of the inspector decorations: the editor theme, the library's
// name and version, the theme's background greys, colour conversion and theme
// colours, queries over a field's attribute list, and a method invoker by name
// through the type registry. Main thread only.
//
// The theme is the editor's, one per process like the type registry whose
// decorations read it when they are built; code that changes it for a while
// puts it back.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/FennickEnums.h"

namespace Vintrel::Fennick::Core {

struct Fennick {
  struct Globals {
    // Whether the editor's dark theme is in use.
    static inline bool isProSkin = true;
  };

  struct Consts {
    static constexpr std::string_view version = "1.0";
    static constexpr std::string_view pluginName = "Fennick";
  };

  struct Styles {
    static constexpr engine::Color proSkinBackGroundColor{150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1};
    static constexpr engine::Color notProSkinBackGroundColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
  };

  struct Colors {
    // The RGBA colour of a colour name; white for a value outside the names.
    static engine::Color ConvertToEngineColor(FennickEnums::Color c);
    static engine::Color GetForeGroundColorAccordingToEditorTheme();
    static engine::Color GetBackgroundColorAccordingToEditorTheme();
    // The colour that stands out most from the background: white on the dark
    // theme, else black.
    static engine::Color GetColorAccordingToEditorThemeForError();
  };

  using AttributeList = std::span<const engine::AttributePtr>;

  struct Attributes {
    // The answer for the last element alone: whether it is one of the
    // decoration classes (false for an empty list).
    static bool DoAttributesContainFennickAttrbiute(AttributeList fieldAttributes);
    // Whether the exact class of `attr` is one of the concrete decoration
    // classes (false for none).
    static bool IsAttributeAnFennickAttribute(const engine::Attribute* attr);
    // The first element whose exact class is `type`, or null.
    static const engine::Attribute* ReturnAttributeFromAttributes(AttributeList attributes, std::type_index type);
    template <class A>
    static const A* ReturnAttributeFromAttributes(AttributeList attributes) {
      return static_cast<const A*>(ReturnAttributeFromAttributes(attributes, typeid(A)));
    }
    // Whether some element is the engine's attribute that hides a field from
    // the inspector.
    static bool DoAttributesContainUsingHideInInspector(AttributeList fieldAttributes);
    // Whether the exact class of some element is `typeOfAttribute`.
    static bool DoAttributesContainThisAttributeType(AttributeList attributes, std::type_index typeOfAttribute);
  };

  struct Properties {};

  struct CallMethods {
    // Calls the method named `methodName` that takes no argument, as the
    // registry describes the run-time class of `target` (the first so named
    // when several are); when there is none, logs "Method '<name>' not found in
    // <full class name>" at error level and returns.
    static void InvokeMethod(engine::Component& target, std::string_view methodName);
  };
};

}  // namespace Vintrel::Fennick::Core
