// The text inspector: the platform helper of the default board against its expected text, a
// component carrying every kind of decoration against its own, and the terminal colours.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/PlatformHelper.h"
#include "engine/reflect/FieldAttributes.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/Fennick.h"
#include "inspector/FennickAttributes.h"
#include "inspector/InspectorLayout.h"
#include "support/AppFixture.h"

namespace {

using namespace Vintrel::Fennick::FennickAttributes;
using Vintrel::Fennick::Core::Fennick;
using Vintrel::Fennick::FennickEnums::Color;
using Vintrel::Fennick::FennickEnums::TitleSize;
namespace Editor = Vintrel::Fennick::Editor;

// Lays out components as text and compares the result with stored files, or searches it for single
// pieces. The layout follows the attributes that a type's description gives its fields, so a type
// has to be registered before it is laid out. One test takes the real platform helper from a
// started app and changes its platform; the others use Showcase, first as plain text and then with
// terminal colours. Expected reads a whole fixture file, and a file that cannot be opened gives an
// empty string instead of an error.
std::string Expected(const std::string& file) {
  std::ifstream in(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every kind of decoration: each title size and colour, lines, spaces, buttons, show-if and
// hide-if both holding and not, nested fold-outs, a horizontal row, indents, a display-only field,
// a named array and hidden fields.
class Showcase : public engine::Behaviour {
 public:
  // This flag and the mode below settle the conditional fields: with true and 2, shownIfOn and
  // hiddenIfModeOne appear, while shownIfOff and hiddenIfOn do not.
  bool on = true;
  int mode = 2;
  // From here the int fields count from 1 to 15, button aside, so a value laid out in the wrong
  // row shows up in the comparison.
  int large = 1;
  int medium = 2;
  int small = 3;
  int lined = 4;
  int spaced = 5;
  int button = 0;
  int shownIfOn = 6;
  int shownIfOff = 7;
  int hiddenIfOn = 8;
  int hiddenIfModeOne = 9;
  std::string outer = "outer";
  std::string inner = "inner";
  float x = 1.5f;
  float y = -2;
  int indented = 10;
  int deeper = 11;
  int after = 12;
  int readOnly = 13;
  std::vector<std::string> names{"a", "b"};
  // Also carries a title in the description, so the comparison covers what becomes of a hidden
  // field's other decorations.
  int hidden = 14;
  int hiddenOnly = 15;
  std::string note = "first\nsecond";

  static void Describe(engine::TypeBuilder<Showcase>& type) {
    using S = Showcase;
    using engine::AttributePtr;
    using std::make_shared;
    // Order matters, because a group stays open from its begin attribute until an end attribute on
    // a later field, and that end sits on the first field after the group. So inner opens a
    // fold-out within outer's, x closes it and starts a row, and y stays in that row. Then
    // indented ends the row, closes the outer fold-out and indents by 2, deeper asks for -3, which
    // clamps to 1, and after closes both indents.
    type.Field("on", &S::on)
        .Field("mode", &S::mode)
        .Field("large", &S::large, {make_shared<DrawTitleAttribute>("Large", Color::red, TitleSize::large, true)})
        .Field("medium", &S::medium,
               {make_shared<DrawTitleAttribute>("Medium", Color::blue, engine::FontStyle::Italic, TitleSize::medium,
                                                false)})
        .Field("small", &S::small, {make_shared<DrawTitleAttribute>("Small", Color::yellow, TitleSize::small, true)})
        .Field("lined", &S::lined,
               {make_shared<DrawLineAttribute>(Color::cyan), make_shared<DrawLineAttribute>(3.0f, Color::magenta)})
        .Field("spaced", &S::spaced, {make_shared<DrawSpaceAttribute>(30.0f)})
        .Field("button", &S::button,
               {make_shared<MakeFieldButtonAttribute>("Press", "Press", Color::grey, Color::black)})
        .Field("shownIfOn", &S::shownIfOn, {make_shared<ShowFieldIfAttribute>("on", true)})
        .Field("shownIfOff", &S::shownIfOff, {make_shared<ShowFieldIfAttribute>("on", false)})
        .Field("hiddenIfOn", &S::hiddenIfOn, {make_shared<HideFieldIfAttribute>("on", true)})
        .Field("hiddenIfModeOne", &S::hiddenIfModeOne, {make_shared<HideFieldIfAttribute>("mode", 1)})
        .Field("outer", &S::outer, {make_shared<LayoutFoldOutBeginAttribute>("Outer")})
        .Field("inner", &S::inner, {make_shared<LayoutFoldOutBeginAttribute>()})
        .Field("x", &S::x, {make_shared<LayoutFoldOutEndAttribute>(), make_shared<LayoutHorizontalBeginAttribute>()})
        .Field("y", &S::y, {make_shared<DrawLineAttribute>()})
        .Field("indented", &S::indented,
               {make_shared<LayoutHorizontalEndAttribute>(), make_shared<LayoutFoldOutEndAttribute>(),
                make_shared<LayoutIndentBeginAttribute>(2)})
        .Field("deeper", &S::deeper, {make_shared<LayoutIndentBeginAttribute>(-3)})
        .Field("after", &S::after,
               {make_shared<LayoutIndentEndAttribute>(), make_shared<LayoutIndentEndAttribute>(),
                make_shared<LayoutVerticalSpaceAttribute>(20.0f)})
        .Field("readOnly", &S::readOnly, {make_shared<DisplayFieldOnlyAttribute>(Color::green)})
        .Field("names", &S::names, {make_shared<Array>("Names", "Name")})
        .Field("hidden", &S::hidden,
               {make_shared<engine::HideInInspectorAttribute>(),
                make_shared<DrawTitleAttribute>("Never", TitleSize::large, true)})
        .Field("hiddenOnly", &S::hiddenOnly, {make_shared<HideFieldOnlyAttribute>()})
        .Field("note", &S::note, {make_shared<engine::MultiLineAttribute>()})
        .Method("Press", &S::Press);
  }

 private:
  // Empty because the button only needs a method of this name to refer to.
  void Press() {}
};

class InspectorLayoutTest : public AppFixture {};

TEST_F(InspectorLayoutTest, PlatformHelperOfTheDefaultBoardIsLaidOutFromItsDecorations) {
  Start("soundboard");
  auto* object = Find("PlatformHelper");
  ASSERT_NE(object, nullptr);
  // The false leaves out terminal colours, so the text can be compared with a plain file.
  EXPECT_EQ(Editor::Inspect(*object, false), Expected("PlatformHelper.txt"));

  // A change of platform: the red button replaces the green one, the Android TV settings go.
  auto* helper = object->GetComponent<PlatformHelper>();
  // Assigning the field does not run its on-change hook, so the hook is called by name next. It
  // sets mustUpdatePlayerSettings, which shows the button btn1 and hides btn2.
  helper->platform = PlatformHelper::Platform::AMAZON;
  Fennick::CallMethods::InvokeMethod(*helper, "PlatformChanged");
  const auto text = Editor::Inspect(*object, false);
  EXPECT_NE(text.find("[ Must Update Player Settings ]"), std::string::npos);
  // The opening bracket is needed in the search: without it the text would also be found inside
  // "Must Update Player Settings".
  EXPECT_EQ(text.find("[ Update Player Settings ]"), std::string::npos);
  // This field is shown only while platform is GOOGLE.
  EXPECT_EQ(text.find("AndroidTVIsGame"), std::string::npos);
  // The run of spaces is part of the check, as it pins the column where values start.
  EXPECT_NE(text.find("platform                   AMAZON"), std::string::npos);
}

TEST_F(InspectorLayoutTest, EveryKindOfDecorationIsLaidOutFromTheAttributes) {
  engine::TypeRegistry::Global().Register<Showcase>("Showcase");
  StartEngine();
  Showcase showcase;
  // Works in two steps, where LayOut builds the layout from the component and Write turns it into
  // text, so no scene object is needed as it is for Inspect.
  EXPECT_EQ(Editor::Write(Editor::LayOut(showcase), false), Expected("Showcase.txt"));
}

TEST_F(InspectorLayoutTest, ColoursAndStylesReachTheTerminalOnlyWhenAsked) {
  engine::TypeRegistry::Global().Register<Showcase>("Showcase");
  StartEngine();
  Showcase showcase;
  const auto coloured = Editor::Write(Editor::LayOut(showcase), true);
  // In these sequences 1 is bold, 3 italic, 38;2 an RGB foreground, 48;2 an RGB background and 0
  // the reset. The large title given as "Large" comes out in capitals, while the medium one keeps
  // its case.
  EXPECT_NE(coloured.find("\x1b[1;38;2;255;0;0mLARGE\x1b[0m"), std::string::npos);   // bold red
  EXPECT_NE(coloured.find("\x1b[3;38;2;0;0;255mMedium\x1b[0m"), std::string::npos);  // italic blue
  // The black text colour comes before the button colour. Grey is 0.5 per channel, and 0.5 * 255 =
  // 127.5 is written as 128.
  EXPECT_NE(coloured.find("\x1b[38;2;0;0;0;48;2;128;128;128m[ Press ]\x1b[0m"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[38;2;0;255;0m13\x1b[0m"), std::string::npos);  // display-only
  EXPECT_EQ(Editor::Write(Editor::LayOut(showcase), false).find('\x1b'), std::string::npos);
}

}  // namespace
