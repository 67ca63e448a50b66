// The inspector decorations: colour conversion and theme colours, the
// constructors' defaults and clamping, the attribute queries (exact classes,
// the last-element rule) and the method invoker.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/reflect/FieldAttributes.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/Fennick.h"
#include "inspector/FennickAttributes.h"
#include "support/LogCapture.h"

namespace {

using namespace Vintrel::Fennick;
using namespace Vintrel::Fennick::FennickAttributes;
using Core::Fennick;
using FennickEnums::TitleSize;
using NamedColor = FennickEnums::Color;

// Checks the inspector's decoration library from its plain values up to its calls by name. Theme
// colours come from one global skin flag, which the attribute constructors read for whatever they
// are not given, so tests that rely on a default colour pin the flag with a ThemeScope first. The
// query tests build small attribute lists and ask what they hold, and the invoker test registers a
// component of its own and reads the captured log. Grey turns a 0 to 255 level into an opaque
// colour with equal channels, so Grey(255) is white.
engine::Color Grey(float level) { return {level / 255.0f, level / 255.0f, level / 255.0f, 1}; }

// Sets the editor theme for one test and puts the previous one back.
class ThemeScope {
 public:
  // The old flag is saved in the initialiser list, which runs before the body overwrites it.
  explicit ThemeScope(bool proSkin) : saved_(Fennick::Globals::isProSkin) { Fennick::Globals::isProSkin = proSkin; }
  // Runs on any way out of the scope, including the early return of a failed ASSERT, so the skin
  // does not leak into later tests. Nested scopes unwind in reverse order, each giving back what
  // it found.
  ~ThemeScope() { Fennick::Globals::isProSkin = saved_; }

 private:
  bool saved_;
};

TEST(FennickColors, EveryNameConvertsAndValuesOutsideTheNamesGiveWhite) {
  struct Case {
    int value;
    engine::Color color;
  };
  // Plain integers instead of enum names, so that 9 and -1, which have no name, can be cast in.
  // Both must give white, the same result as the named value 8.
  const Case cases[] = {
      {0, {0, 0, 0, 1}},          {1, {0, 0, 1, 1}}, {2, {0, 1, 1, 1}},  {3, {0, 1, 0, 1}},
      {4, {0.5f, 0.5f, 0.5f, 1}}, {5, {1, 0, 1, 1}}, {6, {1, 0, 0, 1}},  {7, {1, 235 / 255.0f, 4 / 255.0f, 1}},
      {8, {1, 1, 1, 1}},          {9, {1, 1, 1, 1}}, {-1, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Fennick::Colors::ConvertToEngineColor(static_cast<NamedColor>(c.value)), c.color);
  }
}

TEST(FennickColors, ThemeColoursFollowTheSkin) {
  struct Case {
    bool proSkin;
    engine::Color foreground, background, contrast;
  };
  const Case cases[] = {{true, Grey(194), Grey(150), Grey(255)}, {false, Grey(56), Grey(200), Grey(0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proSkin);
    // Lives for one pass of the loop, so the flag is back to its old value before the next row and
    // before the check after the loop.
    ThemeScope theme(c.proSkin);
    EXPECT_EQ(Fennick::Colors::GetForeGroundColorAccordingToEditorTheme(), c.foreground);
    EXPECT_EQ(Fennick::Colors::GetBackgroundColorAccordingToEditorTheme(), c.background);
    EXPECT_EQ(Fennick::Colors::GetColorAccordingToEditorThemeForError(), c.contrast);
  }
  EXPECT_TRUE(Fennick::Globals::isProSkin);  // the dark theme from the start
  EXPECT_EQ(Fennick::Styles::proSkinBackGroundColor, Grey(150));
  EXPECT_EQ(Fennick::Styles::notProSkinBackGroundColor, Grey(200));
  EXPECT_EQ(Fennick::Consts::version, "1.0");
  EXPECT_EQ(Fennick::Consts::pluginName, "Fennick");
}

TEST(FennickAttributesTest, ThemeDefaultsAreReadWhenTheAttributeIsBuilt) {
  ThemeScope dark(true);
  // Neither a colour nor a font style is passed, so the title falls back to bold and to the
  // theme's foreground, which is Grey(194) under the dark skin.
  const DrawTitleAttribute title("Specs", TitleSize::small, false);
  EXPECT_EQ(title.fontStyle(), engine::FontStyle::Bold);
  EXPECT_EQ(title.color(), Grey(194));
  EXPECT_EQ(title.text(), "Specs");
  EXPECT_EQ(title.titleSize(), TitleSize::small);
  EXPECT_FALSE(title.underline());
  const MakeFieldButtonAttribute darkButton("Label", "Method");
  EXPECT_EQ(darkButton.buttonColor(), Grey(150));
  EXPECT_EQ(darkButton.textColor(), Grey(255));
  {
    // Switches the skin for attributes built inside this block only. The default line colour
    // follows the foreground, 56 here against 194 outside, while the button takes the background
    // and contrast colours.
    ThemeScope light(false);
    const MakeFieldButtonAttribute lightButton("Label", "Method");
    EXPECT_EQ(lightButton.buttonColor(), Grey(200));
    EXPECT_EQ(lightButton.textColor(), Grey(0));
    EXPECT_EQ(DrawLineAttribute().color(), Grey(56));
  }
  EXPECT_EQ(darkButton.buttonColor(),
            Grey(150));  // built under the dark theme, it keeps its colours
  EXPECT_EQ(darkButton.displayName(), "Label");
  EXPECT_EQ(darkButton.methodName(), "Method");
}

TEST(FennickAttributesTest, ConstructorsSetWhatTheyAreGivenOverTheDefaults) {
  // Pins the skin so that colours left out below have known values: 194 for titles, lines and
  // display-only fields, 255 for button text.
  ThemeScope dark(true);
  const DrawTitleAttribute all("T", NamedColor::red, engine::FontStyle::Italic, TitleSize::large, true);
  EXPECT_EQ(all.color(), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(all.fontStyle(), engine::FontStyle::Italic);
  EXPECT_EQ(all.titleSize(), TitleSize::large);
  // This title leaves out the colour and the next leaves out the font style; each keeps the
  // default for just the part it was not given.
  EXPECT_EQ(DrawTitleAttribute("T", engine::FontStyle::Normal, TitleSize::medium, true).color(), Grey(194));
  EXPECT_EQ(DrawTitleAttribute("T", NamedColor::blue, TitleSize::medium, true).fontStyle(), engine::FontStyle::Bold);

  EXPECT_EQ(DrawLineAttribute().lineHeight(), 1);
  EXPECT_EQ(DrawLineAttribute(NamedColor::green).color(), (engine::Color{0, 1, 0, 1}));
  // The argument's type picks the constructor: a float sets the height and a colour name sets the
  // colour, with the other left at its default.
  EXPECT_EQ(DrawLineAttribute(3.0f).lineHeight(), 3);
  EXPECT_EQ(DrawLineAttribute(3.0f).color(), Grey(194));
  EXPECT_EQ(DrawLineAttribute(2.0f, NamedColor::cyan).color(), (engine::Color{0, 1, 1, 1}));

  const MakeFieldButtonAttribute both("L", "M", NamedColor::red, NamedColor::yellow);
  EXPECT_EQ(both.buttonColor(), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(both.textColor(), (engine::Color{1, 235 / 255.0f, 4 / 255.0f, 1}));
  EXPECT_EQ(MakeFieldButtonAttribute("L", "M", NamedColor::green).textColor(), Grey(255));

  EXPECT_EQ(DisplayFieldOnlyAttribute().color(), Grey(194));
  EXPECT_EQ(DisplayFieldOnlyAttribute(NamedColor::magenta).color(), (engine::Color{1, 0, 1, 1}));
  EXPECT_EQ(LayoutFoldOutBeginAttribute().displayName(), "Fold Out");
  EXPECT_EQ(ShowFieldIfAttribute("flag", true).value(), nlohmann::json(true));
  // In C++ a string literal converts to bool more readily than to std::string, so this also checks
  // that "abc" is held as text and not as true.
  EXPECT_EQ(HideFieldIfAttribute("name", "abc").value(), nlohmann::json("abc"));
}

TEST(FennickAttributesTest, IndentLevelIsClampedToOneToTen) {
  struct Case {
    int given, held;
  };
  // Tests each bound and the value just past it, so an off-by-one at either end shows: 0 rises to
  // 1 and 11 falls to 10, while 1 and 10 stay as given.
  for (const auto& c : {Case{-5, 1}, Case{0, 1}, Case{1, 1}, Case{10, 10}, Case{11, 10}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(LayoutIndentBeginAttribute(c.given).indentLevel(), c.held);
  }
  EXPECT_EQ(LayoutIndentBeginAttribute().indentLevel(), 1);
}

// An attribute from elsewhere, and one derived from a decoration class.
class ForeignAttribute : public engine::Attribute {};

// Gives a braced list of differently typed shared pointers one vector type to convert to, which
// plain braces could not deduce. The vector shares ownership with the caller's own pointers.
std::vector<engine::AttributePtr> List(std::vector<engine::AttributePtr> attributes) { return attributes; }

TEST(FennickQueries, ContainFennickAttributeAnswersForTheLastElementOnly) {
  const auto title = std::make_shared<DrawTitleAttribute>("T", TitleSize::medium, true);
  const auto foreign = std::make_shared<ForeignAttribute>();
  // The two calls differ only in order. This list does hold a title but ends in a foreign
  // attribute, so a false answer does not mean that no decoration is present.
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainFennickAttrbiute(List({title, foreign})));
  EXPECT_TRUE(Fennick::Attributes::DoAttributesContainFennickAttrbiute(List({foreign, title})));
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainFennickAttrbiute(List({})));
}

TEST(FennickQueries, OnlyExactClassesMatch) {
  const auto hide = std::make_shared<HideFieldOnlyAttribute>();
  const auto hidden = std::make_shared<engine::HideInInspectorAttribute>();
  const auto space = std::make_shared<DrawSpaceAttribute>(8.0f);
  const auto list = List({hide, space});
  // The search compares class identity, so asking for a base class gives false even when the list
  // holds something derived from it.
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainThisAttributeType(list, typeid(MultiPropertyAttribute)));
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainThisAttributeType(list, typeid(engine::FieldDrawerAttribute)));
  EXPECT_TRUE(Fennick::Attributes::DoAttributesContainThisAttributeType(list, typeid(DrawSpaceAttribute)));
  const auto showIf = List({std::make_shared<ShowFieldIfAttribute>("flag", true)});
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainThisAttributeType(showIf, typeid(FieldConditionAttribute)));
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainThisAttributeType(showIf, typeid(HideFieldIfAttribute)));
  // The result points at the list's own element, not at a copy, so it stays valid only while some
  // shared pointer keeps that element alive. No match gives null, which callers have to test for.
  EXPECT_EQ(Fennick::Attributes::ReturnAttributeFromAttributes<DrawSpaceAttribute>(list), space.get());
  EXPECT_EQ(Fennick::Attributes::ReturnAttributeFromAttributes<DrawLineAttribute>(list), nullptr);

  EXPECT_TRUE(Fennick::Attributes::IsAttributeAnFennickAttribute(hide.get()));
  EXPECT_FALSE(Fennick::Attributes::IsAttributeAnFennickAttribute(hidden.get()));
  EXPECT_FALSE(Fennick::Attributes::IsAttributeAnFennickAttribute(nullptr));

  // The list does hold a HideFieldOnlyAttribute, but this query does not count it; the engine's
  // HideInInspectorAttribute in the next call is what makes it answer true.
  EXPECT_FALSE(Fennick::Attributes::DoAttributesContainUsingHideInInspector(list));
  EXPECT_TRUE(Fennick::Attributes::DoAttributesContainUsingHideInInspector(List({space, hidden})));
}

// A component whose hook is private and reached through its description.
class Lamp : public engine::Behaviour {
 public:
  int switched = 0;
  int dimmedBy = 0;
  // As a member it may take the addresses of the private hooks, and this lets the invoker call
  // them by name while other code cannot.
  static void Describe(engine::TypeBuilder<Lamp>& type) {
    type.Method("Dim", &Lamp::Dim).Method("Switch", &Lamp::Switch);
  }

 private:
  void Switch() { ++switched; }
  void Dim(int by) { dimmedBy += by; }
};

TEST(FennickCallMethods, InvokeMethodCallsByNameAndLogsAMissingOne) {
  // Built before the first call so that the error lines land in the buffer read below.
  testsupport::LogCapture capture;
  engine::TypeRegistry::Global().Register<Lamp>("Lamp");
  Lamp lamp;
  Fennick::CallMethods::InvokeMethod(lamp, "Switch");
  EXPECT_EQ(lamp.switched, 1);
  EXPECT_TRUE(engine::Log::Captured().empty());

  Fennick::CallMethods::InvokeMethod(lamp, "Toggle");
  Fennick::CallMethods::InvokeMethod(lamp, "Dim");  // it takes an argument: not callable without one
  const auto lines = engine::Log::Captured();
  // An ASSERT because the next checks index into the vector, which must not happen when it is
  // shorter.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
  // The message spells the C++ type with its enclosing scope, not the name "Lamp" it was
  // registered under.
  EXPECT_EQ(lines[0].text, "Method 'Toggle' not found in (anonymous namespace)::Lamp");
  EXPECT_EQ(lines[1].text, "Method 'Dim' not found in (anonymous namespace)::Lamp");
  EXPECT_EQ(lamp.dimmedBy, 0);
}

}  // namespace
