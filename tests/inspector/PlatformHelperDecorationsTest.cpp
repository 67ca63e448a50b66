// The platform helper's fields as the registry describes them for the
// inspector: every field in order with its decorations, read back through
// Fennick's queries, and its on-change hooks reached by name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "app/PlatformHelper.h"
#include "engine/reflect/FieldAttributes.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/Fennick.h"
#include "inspector/FennickAttributes.h"
#include "support/LogCapture.h"

namespace {

using namespace Vintrel::Fennick::FennickAttributes;
using Vintrel::Fennick::Core::Fennick;
using Vintrel::Fennick::FennickEnums::TitleSize;

// Compares what the type registry holds for the platform helper with a table of expected
// decorations, then runs its hooks by name. The first test walks the table and the registered
// fields in step, the second looks closely at the two update buttons and one conditional field,
// and the third calls the hooks on real helpers. HelperType registers the app's types on each
// call, so any test can run alone, and it must do so before the lookup because the result is
// dereferenced at once. The reference it returns points into the global registry.
const engine::TypeInfo& HelperType() {
  RegisterAppTypes();
  return *engine::TypeRegistry::Global().Find(typeid(PlatformHelper));
}

// What one field is expected to carry. A null pointer or a false means that the decoration must be
// absent, not that it goes unchecked.
struct FieldCase {
  const char* field;
  const char* onChange;  // null: none
  const char* title;     // a small white underlined title, unless the field is "platform"
  const char* foldOut;   // the fold-out the field opens
  // True on the first field after a fold-out's contents, since the end attribute sits there and
  // not on the last field inside.
  bool closesFoldOut;
  bool multiLine;
  // Refers to the engine's HideInInspectorAttribute, the one
  // DoAttributesContainUsingHideInInspector looks for.
  bool hidden;
};

// Rows stand in registration order and are matched by index, so a field added to or moved in the
// helper needs the same change here. Each notes field opens a fold-out that the next row closes:
// amazonNotes opens "Amazon notes" and googlePackageId ends it. After windwsNotes no visible field
// is left, so the hidden unusedEnd carries the last end.
const FieldCase kFields[] = {
    {"mustUpdatePlayerSettings", nullptr, nullptr, nullptr, false, false, true},
    {"btn1", nullptr, nullptr, nullptr, false, false, false},
    {"btn2", nullptr, nullptr, nullptr, false, false, false},
    {"platform", "PlatformChanged", "Platform Selection", nullptr, false, false, false},
    {"setAndroidTVCompatibility", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"AndroidTVIsGame", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"amazonPackageId", "SettingsChanged", "Amazon specs", nullptr, false, false, false},
    {"amazonVersion", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"amazonVersionCode", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"amazonNotes", nullptr, nullptr, "Amazon notes", false, true, false},
    {"googlePackageId", "SettingsChanged", "Google Specs", nullptr, true, false, false},
    {"googleVersion", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"googleVersionCode", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"googleNotes", nullptr, nullptr, "Google notes", false, true, false},
    {"tvosBundleId", "SettingsChanged", "TVOS Specs", nullptr, true, false, false},
    {"tvosVersion", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"tvosBuild", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"tvosNotes", nullptr, nullptr, "TVOS notes", false, true, false},
    {"iosBundleId", "SettingsChanged", "IOS specs", nullptr, true, false, false},
    {"iosVersion", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"iosBuild", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"iosNotes", nullptr, nullptr, "IOS notes", false, true, false},
    {"windowsVersion", "SettingsChanged", "Windows Store specs", nullptr, true, false, false},
    {"windowsBuild", "SettingsChanged", nullptr, nullptr, false, false, false},
    {"windwsNotes", nullptr, nullptr, "Windows notes", false, true, false},
    {"unusedEnd", nullptr, nullptr, nullptr, true, false, true},
};

TEST(PlatformHelperDecorations, EveryFieldCarriesItsDecorationsInOrder) {
  const auto& info = HelperType();
  // Must stop the test on a mismatch, because the loop indexes kFields by the registry's field
  // count and could otherwise read past the table.
  ASSERT_EQ(info.fields.size(), std::size(kFields));
  const engine::Color white{1, 1, 1, 1};
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    const auto& c = kFields[i];
    const auto& attrs = info.fields[i].attributes;
    SCOPED_TRACE(c.field);
    EXPECT_EQ(info.fields[i].name, c.field);
    const auto* change = Fennick::Attributes::ReturnAttributeFromAttributes<OnInspectorChangeAttribute>(attrs);
    // Wrapping both sides in optionals compares the names as text and lets "no hook" equal "no
    // hook", without reading through a null pointer on either side.
    EXPECT_EQ(change ? std::optional<std::string>(change->methodName()) : std::nullopt,
              c.onChange ? std::optional<std::string>(c.onChange) : std::nullopt);
    if (change) {
      // A hook is stored only as a name, so a misspelt one would still build and would show up as
      // no more than a logged error when invoked. This catches it here.
      EXPECT_NE(info.FindMethod(change->methodName()), nullptr);
    }
    const auto* title = Fennick::Attributes::ReturnAttributeFromAttributes<DrawTitleAttribute>(attrs);
    // An ASSERT because the block below uses c.title as text whenever the field has a title, so
    // the two have to agree on being present. The fold-out check further down follows the same
    // pattern.
    ASSERT_EQ(title != nullptr, c.title != nullptr);
    if (title) {
      EXPECT_EQ(title->text(), c.title);
      EXPECT_EQ(title->color(), white);
      EXPECT_TRUE(title->underline());
      // The std::string makes this a comparison of characters; two const char pointers would
      // compare addresses.
      EXPECT_EQ(title->titleSize(), std::string(c.field) == "platform" ? TitleSize::medium : TitleSize::small);
    }
    const auto* fold = Fennick::Attributes::ReturnAttributeFromAttributes<LayoutFoldOutBeginAttribute>(attrs);
    ASSERT_EQ(fold != nullptr, c.foldOut != nullptr);
    if (fold) {
      EXPECT_EQ(fold->displayName(), c.foldOut);
    }
    EXPECT_EQ(Fennick::Attributes::DoAttributesContainThisAttributeType(attrs, typeid(LayoutFoldOutEndAttribute)),
              c.closesFoldOut);
    EXPECT_EQ(Fennick::Attributes::DoAttributesContainThisAttributeType(attrs, typeid(engine::MultiLineAttribute)),
              c.multiLine);
    EXPECT_EQ(Fennick::Attributes::DoAttributesContainUsingHideInInspector(attrs), c.hidden);
  }
  // unusedEnd's last attribute is the fold-out end, so its list counts as a
  // decorated one; the hidden flag alone does not.
  EXPECT_TRUE(Fennick::Attributes::DoAttributesContainFennickAttrbiute(info.FindField("unusedEnd")->attributes));
  EXPECT_FALSE(
      Fennick::Attributes::DoAttributesContainFennickAttrbiute(info.FindField("mustUpdatePlayerSettings")->attributes));
}

TEST(PlatformHelperDecorations, ButtonsAndConditionsFollowMustUpdatePlayerSettings) {
  const auto& info = HelperType();
  const auto& btn1 = info.FindField("btn1")->attributes;
  const auto& btn2 = info.FindField("btn2")->attributes;
  const auto* red = Fennick::Attributes::ReturnAttributeFromAttributes<MakeFieldButtonAttribute>(btn1);
  const auto* green = Fennick::Attributes::ReturnAttributeFromAttributes<MakeFieldButtonAttribute>(btn2);
  // Both pointers are read straight after this, so a missing button has to end the test here.
  ASSERT_TRUE(red && green);
  EXPECT_EQ(red->displayName(), "Must Update Player Settings");
  EXPECT_EQ(green->displayName(), "Update Player Settings");
  // Both buttons run the same method and differ in label and colour, so a change of state swaps
  // how the button looks and not what it does.
  EXPECT_EQ(red->methodName(), "UpdatePlayerSettings");
  EXPECT_EQ(green->methodName(), "UpdatePlayerSettings");
  EXPECT_EQ(red->buttonColor(), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(green->buttonColor(), (engine::Color{0, 1, 0, 1}));
  // The two fields test one flag with opposite attributes, so one button is drawn at a time: with
  // the flag true btn1 shows and btn2 hides, and with false it is the other way round.
  const auto* showIf = Fennick::Attributes::ReturnAttributeFromAttributes<ShowFieldIfAttribute>(btn1);
  const auto* hideIf = Fennick::Attributes::ReturnAttributeFromAttributes<HideFieldIfAttribute>(btn2);
  ASSERT_TRUE(showIf && hideIf);
  EXPECT_EQ(showIf->variableName(), "mustUpdatePlayerSettings");
  EXPECT_EQ(hideIf->variableName(), "mustUpdatePlayerSettings");
  // Both conditions compare with true; the opposite effect comes from the attribute's class, so
  // changing one of these values would show both buttons or neither.
  EXPECT_EQ(showIf->value(), nlohmann::json(true));
  EXPECT_EQ(hideIf->value(), nlohmann::json(true));
  // The Android TV settings show for Google, whose value compares as a scene
  // file names it.
  const auto* google = Fennick::Attributes::ReturnAttributeFromAttributes<ShowFieldIfAttribute>(
      info.FindField("AndroidTVIsGame")->attributes);
  ASSERT_NE(google, nullptr);
  EXPECT_EQ(google->variableName(), "platform");
  // A JSON string does not equal a JSON number, so the field's enum has to reach the comparison as
  // its name for this condition to hold.
  EXPECT_EQ(google->value(), nlohmann::json("GOOGLE"));
}

TEST(PlatformHelperDecorations, OnChangeHooksMarkTheSettingsThroughInvokeMethod) {
  testsupport::LogCapture capture;
  // Called just for the registration it does, since InvokeMethod finds methods through the type's
  // description; the returned reference is not needed.
  HelperType();
  for (const char* hook : {"PlatformChanged", "SettingsChanged"}) {
    SCOPED_TRACE(hook);
    // A new helper for each hook, so the flag set by the first cannot make the second pass.
    PlatformHelper helper;
    // Brings the flag to a known false before the hook runs, so the true checked afterwards must
    // come from the hook.
    Fennick::CallMethods::InvokeMethod(helper, "UpdatePlayerSettings");
    EXPECT_FALSE(helper.mustUpdatePlayerSettingsForTests());
    Fennick::CallMethods::InvokeMethod(helper, hook);
    EXPECT_TRUE(helper.mustUpdatePlayerSettingsForTests());
  }
  PlatformHelper helper;
  // No method is registered under this name, so the call changes nothing it could be checked by
  // except the log, where it leaves an error naming the method and the type.
  Fennick::CallMethods::InvokeMethod(helper, "ApplySettings");
  EXPECT_TRUE(engine::Log::Contains("Method 'ApplySettings' not found in PlatformHelper"));
}

}  // namespace
