// The decorations' constructors: defaults first, then what each is given,
// colours converted.
#include "inspector/FennickAttributes.h"

#include <algorithm>

#include "inspector/Fennick.h"

namespace Vintrel::Fennick::FennickAttributes {
namespace {
using Colors = Core::Fennick::Colors;
}  // namespace

// Fills in the decorations' values when they are constructed, starting from theme-based defaults
// and then overwriting what the caller chose. Order matters: the defaults helpers assign every
// field they cover, so they have to run before the caller's values are stored. Theme colours are
// copied at that moment, so a decoration built under one theme keeps its colours after a switch,
// while named colours do not depend on the theme at all.
void DrawLineAttribute::SetDefaults() {
  color_ = Colors::GetForeGroundColorAccordingToEditorTheme();
  lineHeight_ = 1;
}

DrawLineAttribute::DrawLineAttribute() { SetDefaults(); }

DrawLineAttribute::DrawLineAttribute(FennickEnums::Color color) {
  SetDefaults();
  color_ = Colors::ConvertToEngineColor(color);
}

DrawLineAttribute::DrawLineAttribute(float height) {
  // Sets both fields itself, so the defaults helper is not needed here; a field added to the class
  // would need a value here too.
  lineHeight_ = height;
  color_ = Colors::GetForeGroundColorAccordingToEditorTheme();
}

DrawLineAttribute::DrawLineAttribute(float height, FennickEnums::Color color) {
  SetDefaults();
  lineHeight_ = height;
  color_ = Colors::ConvertToEngineColor(color);
}

void DrawTitleAttribute::SetDefaullts() {
  text_ = "Title";
  fontStyle_ = engine::FontStyle::Bold;
  color_ = Colors::GetForeGroundColorAccordingToEditorTheme();
  underline_ = true;
  titleSize_ = FennickEnums::TitleSize::medium;
}

DrawTitleAttribute::DrawTitleAttribute(std::string text, FennickEnums::TitleSize titleSize, bool underline) {
  // The text, size and underline set here are all replaced below; what remains from the defaults
  // is the bold style and the theme's foreground colour.
  SetDefaullts();
  text_ = std::move(text);
  titleSize_ = titleSize;
  underline_ = underline;
}

DrawTitleAttribute::DrawTitleAttribute(std::string text, FennickEnums::Color textColor,
                                       FennickEnums::TitleSize titleSize, bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  // The delegated constructor has already stored the theme colour, so this assignment has to
  // follow it; the style stays bold.
  color_ = Colors::ConvertToEngineColor(textColor);
}

DrawTitleAttribute::DrawTitleAttribute(std::string text, engine::FontStyle fontStyle, FennickEnums::TitleSize titleSize,
                                       bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  // Replaces only the bold default; the colour remains the theme's foreground.
  fontStyle_ = fontStyle;
}

DrawTitleAttribute::DrawTitleAttribute(std::string text, FennickEnums::Color textColor, engine::FontStyle fontStyle,
                                       FennickEnums::TitleSize titleSize, bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  color_ = Colors::ConvertToEngineColor(textColor);
  fontStyle_ = fontStyle;
}

DisplayFieldOnlyAttribute::DisplayFieldOnlyAttribute() : color_(Colors::GetForeGroundColorAccordingToEditorTheme()) {}

DisplayFieldOnlyAttribute::DisplayFieldOnlyAttribute(FennickEnums::Color color)
    : color_(Colors::ConvertToEngineColor(color)) {}

void MakeFieldButtonAttribute::SetDefaults(std::string displayName, std::string methodName) {
  displayName_ = std::move(displayName);
  methodName_ = std::move(methodName);
  // The default pair is chosen for contrast: white text on grey 150 in the dark theme, black text
  // on grey 200 in the light one.
  buttonColor_ = Colors::GetBackgroundColorAccordingToEditorTheme();
  textColor_ = Colors::GetColorAccordingToEditorThemeForError();
}

MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName, std::string methodName) {
  SetDefaults(std::move(displayName), std::move(methodName));
}

MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName, std::string methodName,
                                                   FennickEnums::Color buttonColor) {
  SetDefaults(std::move(displayName), std::move(methodName));
  // Only the button changes; the text keeps the theme's contrast colour, so a yellow button built
  // under the dark theme has white text.
  buttonColor_ = Colors::ConvertToEngineColor(buttonColor);
}

MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName, std::string methodName,
                                                   FennickEnums::Color buttonColor, FennickEnums::Color textColor) {
  SetDefaults(std::move(displayName), std::move(methodName));
  buttonColor_ = Colors::ConvertToEngineColor(buttonColor);
  textColor_ = Colors::ConvertToEngineColor(textColor);
}

// The level is held within 1 to 10, so 0 or a negative level still indents by 1 and 14 becomes 10.
LayoutIndentBeginAttribute::LayoutIndentBeginAttribute(int indentLevel)
    : indentLevel_(std::clamp(indentLevel, 1, 10)) {}

}  // namespace Vintrel::Fennick::FennickAttributes
