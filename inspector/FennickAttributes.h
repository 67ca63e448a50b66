// The inspector decorations a component's field can carry: titles, lines,
// spaces, buttons that call a method, fields shown or hidden by another field's
// value, fold-out, horizontal and indented groups, and the method to call after
// an edit. Inert values: the registry keeps them with the field, and an
// inspector reads them. Colour arguments are colour names, converted as
// Fennick::Colors::ConvertToEngineColor does; theme-dependent defaults are read
// when the attribute is built. Main thread only (the theme is read from
// Fennick::Globals).
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/reflect/FieldAttributes.h"
#include "inspector/FennickEnums.h"

namespace Vintrel::Fennick::FennickAttributes {

// Draws a line with the field.
class DrawLineAttribute final : public engine::FieldDrawerAttribute {
 public:
  static constexpr float verticalPadding = 2;

  DrawLineAttribute();
  explicit DrawLineAttribute(FennickEnums::Color color);
  explicit DrawLineAttribute(float height);
  DrawLineAttribute(float height, FennickEnums::Color color);

  const engine::Color& color() const { return color_; }
  float lineHeight() const { return lineHeight_; }

 private:
  void SetDefaults();
  engine::Color color_;
  float lineHeight_ = 1;
};

// Draws a title with the field.
class DrawTitleAttribute final : public engine::FieldDrawerAttribute {
 public:
  static constexpr float verticalPadding = 4;

  DrawTitleAttribute(std::string text, FennickEnums::TitleSize titleSize, bool underline);
  DrawTitleAttribute(std::string text, FennickEnums::Color textColor, FennickEnums::TitleSize titleSize,
                     bool underline);
  DrawTitleAttribute(std::string text, engine::FontStyle fontStyle, FennickEnums::TitleSize titleSize, bool underline);
  DrawTitleAttribute(std::string text, FennickEnums::Color textColor, engine::FontStyle fontStyle,
                     FennickEnums::TitleSize titleSize, bool underline);

  const std::string& text() const { return text_; }
  engine::FontStyle fontStyle() const { return fontStyle_; }
  const engine::Color& color() const { return color_; }
  bool underline() const { return underline_; }
  FennickEnums::TitleSize titleSize() const { return titleSize_; }

 private:
  void SetDefaullts();
  std::string text_;
  engine::FontStyle fontStyle_ = engine::FontStyle::Bold;
  engine::Color color_;
  bool underline_ = true;
  FennickEnums::TitleSize titleSize_ = FennickEnums::TitleSize::medium;
};

// Draws a space of `height` with the field.
class DrawSpaceAttribute final : public engine::FieldDrawerAttribute {
 public:
  explicit DrawSpaceAttribute(float spaceHeight) : height(spaceHeight) {}
  float height;
};

// Names an array field's header and its elements.
class Array final : public engine::Attribute {
 public:
  Array(std::string headerName, std::string elementsName)
      : headerName_(std::move(headerName)), elementsName_(std::move(elementsName)) {}
  const std::string& headerName() const { return headerName_; }
  const std::string& elementsName() const { return elementsName_; }

 private:
  std::string headerName_;
  std::string elementsName_;
};

// Base of the decorations that change how the field itself is drawn; never an
// attribute of its own.
class MultiPropertyAttribute : public engine::FieldDrawerAttribute {
 protected:
  MultiPropertyAttribute() = default;
};

// The field is displayed only (not edited), in `color`.
class DisplayFieldOnlyAttribute final : public MultiPropertyAttribute {
 public:
  DisplayFieldOnlyAttribute();
  explicit DisplayFieldOnlyAttribute(FennickEnums::Color color);
  const engine::Color& color() const { return color_; }

 private:
  engine::Color color_;
};

// The method of the component to call after the field is edited.
class OnInspectorChangeAttribute final : public MultiPropertyAttribute {
 public:
  explicit OnInspectorChangeAttribute(std::string methodName) : methodName_(std::move(methodName)) {}
  const std::string& methodName() const { return methodName_; }

 private:
  std::string methodName_;
};

// The field is not shown.
class HideFieldOnlyAttribute final : public MultiPropertyAttribute {};

// The value a condition compares with: as a scene file writes a field of its
// type (enums by name), so that it compares with what a field's description
// saves.
template <class V>
nlohmann::json ConditionValue(const V& value) {
  if constexpr (std::is_convertible_v<const V&, std::string>) {
    return std::string(value);
  } else {
    struct NoReferences : engine::SaveContext {
      std::string ReferenceTo(const engine::SceneObject*) override { return {}; }
    } context;
    return engine::FieldTraits<V>::Save(value, context);
  }
}

// A field's value that a decoration compares with: the field named `variableName` and `value`,
// written as ConditionValue writes it. Never an attribute of its own.
class FieldConditionAttribute : public MultiPropertyAttribute {
 public:
  const std::string& variableName() const { return variableName_; }
  const nlohmann::json& value() const { return value_; }

 protected:
  template <class V>
  FieldConditionAttribute(std::string variableName, const V& value)
      : variableName_(std::move(variableName)), value_(ConditionValue(value)) {}

 private:
  std::string variableName_;
  nlohmann::json value_;
};

// The field is shown only while the field named `variableName` holds `value`.
class ShowFieldIfAttribute final : public FieldConditionAttribute {
 public:
  template <class V>
  ShowFieldIfAttribute(std::string variableName, const V& value)
      : FieldConditionAttribute(std::move(variableName), value) {}
};

// The field is hidden while the field named `variableName` holds `value`.
class HideFieldIfAttribute final : public FieldConditionAttribute {
 public:
  template <class V>
  HideFieldIfAttribute(std::string variableName, const V& value)
      : FieldConditionAttribute(std::move(variableName), value) {}
};

// The field is drawn as a button labelled `displayName` that calls
// `methodName`.
class MakeFieldButtonAttribute final : public MultiPropertyAttribute {
 public:
  static constexpr float verticalPadding = 4;

  MakeFieldButtonAttribute(std::string displayName, std::string methodName);
  MakeFieldButtonAttribute(std::string displayName, std::string methodName, FennickEnums::Color buttonColor);
  MakeFieldButtonAttribute(std::string displayName, std::string methodName, FennickEnums::Color buttonColor,
                           FennickEnums::Color textColor);

  const std::string& methodName() const { return methodName_; }
  const std::string& displayName() const { return displayName_; }
  const engine::Color& buttonColor() const { return buttonColor_; }
  const engine::Color& textColor() const { return textColor_; }

 private:
  void SetDefaults(std::string displayName, std::string methodName);
  std::string methodName_;
  std::string displayName_;
  engine::Color buttonColor_;
  engine::Color textColor_;
};

// Opens a fold-out titled `displayName` that holds this field and those after
// it.
class LayoutFoldOutBeginAttribute final : public engine::Attribute {
 public:
  LayoutFoldOutBeginAttribute() : displayName_("Fold Out") {}
  explicit LayoutFoldOutBeginAttribute(std::string displayName) : displayName_(std::move(displayName)) {}
  const std::string& displayName() const { return displayName_; }

 private:
  std::string displayName_;
};

// Closes the fold-out before this field.
class LayoutFoldOutEndAttribute final : public engine::Attribute {};

// Opens a row that holds this field and those after it.
class LayoutHorizontalBeginAttribute final : public engine::Attribute {};

// Closes the row before this field.
class LayoutHorizontalEndAttribute final : public engine::Attribute {};

// Indents this field and those after it by `indentLevel` steps, 1 to 10.
class LayoutIndentBeginAttribute final : public engine::Attribute {
 public:
  LayoutIndentBeginAttribute() = default;
  // Levels below 1 become 1 and above 10 become 10.
  explicit LayoutIndentBeginAttribute(int indentLevel);
  int indentLevel() const { return indentLevel_; }

 private:
  int indentLevel_ = 1;
};

// Ends the indentation before this field.
class LayoutIndentEndAttribute final : public engine::Attribute {};

// Adds `height` of space before the field.
class LayoutVerticalSpaceAttribute final : public engine::Attribute {
 public:
  explicit LayoutVerticalSpaceAttribute(float height) : height_(height) {}
  float height() const { return height_; }

 private:
  float height_;
};

}  // namespace Vintrel::Fennick::FennickAttributes
