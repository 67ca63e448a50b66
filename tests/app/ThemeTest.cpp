// The board's looks: every text of the dark and the light look reads on its background (WCAG
// contrast at least 4.5:1), the luminance formula meets its known points, and the shipped look is
// the colours the resources and components draw by themselves.
#include <gtest/gtest.h>

#include <string>

#include "app/Theme.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/AppFixture.h"

namespace {

using board::Look;

// Channels run from 0 to 255 and become fractions of 1, with full alpha: 0x77 is 119, so about
// 0.467. The float divisor matters, as integer division would turn every channel below 255 into 0.
engine::Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

TEST(ThemeTest, ContrastRatioMeetsKnownPoints) {
  const struct {
    engine::Color a, b;
    // The ratio is (lighter + 0.05) / (darker + 0.05) over the luminances. Black and white give
    // 1.05 / 0.05 = 21; pure red has luminance 0.2126, so against white it gives 1.05 / 0.2626,
    // about 4.0. The grey lands just under the 4.5 that the next test demands.
    double ratio;
  } cases[] = {
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 21.0},
      {Rgb(255, 255, 255), Rgb(255, 255, 255), 1.0},
      {Rgb(0x77, 0x77, 0x77), Rgb(255, 255, 255), 4.48},
      {Rgb(255, 0, 0), Rgb(255, 255, 255), 4.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(board::ContrastRatio(c.a, c.b), c.ratio, 0.01);
    // Swapping the colours must not change the ratio, so callers needn't know which one is
    // lighter.
    EXPECT_NEAR(board::ContrastRatio(c.b, c.a), c.ratio, 0.01);
  }
}

TEST(ThemeTest, EveryTextReadsOnItsBackgroundInBothLooks) {
  // Only these two looks are held to the limit; Shipped is not checked here.
  for (const Look look : {Look::Dark, Look::Light})
    for (const auto& pair : board::ThemeTextPairs()) {
      const auto text = board::ThemeColour(pair.text, look), back = board::ThemeColour(pair.background, look);
      EXPECT_GE(board::ContrastRatio(text, back), 4.5)
          << board::LookName(look) << ": " << board::ThemeTable()[static_cast<int>(pair.text)].name << " on "
          << board::ThemeTable()[static_cast<int>(pair.background)].name;
    }
}

TEST(ThemeTest, TheTableHasEveryRoleInItsPlaceAndTheLooksDiffer) {
  const auto table = board::ThemeTable();
  // The table is indexed by the role's enum value, as the failure message in the test above does,
  // so an entry out of order would give another role's name.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(table[i].role), i) << table[i].name;
  // The light look is light where the board's own surfaces are, the dark one dark.
  for (const auto role : {board::ThemeRole::Background, board::ThemeRole::TopBar, board::ThemeRole::TabBar}) {
    // These bounds keep the two looks well apart: 0.7 against 0.05 is already a contrast of 0.75 /
    // 0.10 = 7.5.
    EXPECT_GT(board::RelativeLuminance(board::ThemeColour(role, Look::Light)), 0.7);
    EXPECT_LT(board::RelativeLuminance(board::ThemeColour(role, Look::Dark)), 0.05);
  }
}

TEST(ThemeTest, NamesAndTheDesktopsValuesGiveTheirLooks) {
  const struct {
    // Names match by exact case, so "Dark" is unknown. The last two columns of an unknown name are
    // never compared.
    const char* name;
    bool known, followDesktop;
    Look look;
  } names[] = {{"desktop", true, true, Look::Shipped},
               {"dark", true, false, Look::Dark},
               {"light", true, false, Look::Light},
               {"Dark", false, false, Look::Shipped},
               {"", false, false, Look::Shipped}};
  for (const auto& c : names) {
    const auto choice = board::LookChoiceFromName(c.name);
    ASSERT_EQ(choice.has_value(), c.known) << c.name;
    // An unknown name has no choice to read, so its case ends here.
    if (!choice) continue;
    EXPECT_EQ(choice->followDesktop, c.followDesktop) << c.name;
    EXPECT_EQ(choice->look, c.look) << c.name;
  }
  EXPECT_EQ(board::LookFromColourScheme(0), Look::Shipped);
  EXPECT_EQ(board::LookFromColourScheme(1), Look::Dark);
  EXPECT_EQ(board::LookFromColourScheme(2), Look::Light);
  // A value other than 1 or 2 falls back to the shipped look.
  EXPECT_EQ(board::LookFromColourScheme(7), Look::Shipped);
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F to share a suite name, and
// the tests above need no running engine.
class ThemeSceneTest : public AppFixture {};

// The board's scene as shipped already is the shipped look, so following "no preference" changes
// nothing; the light look recolours the board's roles, and going back gives the shipped colours.
TEST_F(ThemeSceneTest, TheShippedSceneIsTheShippedLookAndTheLooksSwitchBothWays) {
  Start("soundboard");
  Seconds(0.5);
  auto& engine = rt->engine();
  // This must come before any other look is applied, since it checks the scene's colours as
  // loaded.
  EXPECT_EQ(board::BoardTheme::Apply(engine, Look::Shipped), 0);
  const struct {
    const char* path;
    board::ThemeRole role;
    board::GraphicKind kind;
  } places[] = {
      {"MainUI", board::ThemeRole::Background, board::GraphicKind::Image},
      {"MainUI/TopBar", board::ThemeRole::TopBar, board::GraphicKind::Image},
      {"MainUI/TopBar/Title", board::ThemeRole::Title, board::GraphicKind::Text},
      {"MainUI/FilterBox/Text", board::ThemeRole::FilterText, board::GraphicKind::Text},
      {"CanvasOptions/PanelOptions/Card/ButtonExitOptions", board::ThemeRole::OptionsSecondaryButton,
       board::GraphicKind::Image},
  };
  // Splits at the first slash: "MainUI/TopBar/Title" finds the root "MainUI", then "TopBar/Title"
  // below it. Without a slash the root itself is the object. A missing root gives null, which the
  // caller asserts on.
  const auto graphicAt = [](const char* path, board::GraphicKind kind) -> engine::Graphic* {
    const std::string text = path;
    const auto slash = text.find('/');
    auto* root = engine::SceneObject::Find(text.substr(0, slash));
    if (!root) return nullptr;
    auto* object = slash == std::string::npos ? root : &root->transform().Find(text.substr(slash + 1))->gameObject();
    if (kind == board::GraphicKind::Image) return object->GetComponent<engine::Image>();
    return object->GetComponent<engine::Text>();
  };
  EXPECT_GT(board::BoardTheme::Apply(engine, Look::Light), 25);
  for (const auto& place : places) {
    auto* graphic = graphicAt(place.path, place.kind);
    ASSERT_NE(graphic, nullptr) << place.path;
    EXPECT_EQ(graphic->color, board::ThemeColour(place.role, Look::Light)) << place.path;
  }
  board::BoardTheme::Apply(engine, Look::Dark);
  // Coming from Dark there must be something to change back; applying the same look again then
  // finds nothing left to do.
  EXPECT_GT(board::BoardTheme::Apply(engine, Look::Shipped), 0);
  EXPECT_EQ(board::BoardTheme::Apply(engine, Look::Shipped), 0);
  // Every icon's label follows, and the pictures keep their own colours.
  board::BoardTheme::Apply(engine, Look::Light);
  int labels = 0;
  for (const auto& root : engine.roots()) {
    // A depth-first walk with its own stack of borrowed pointers; the order of visits doesn't
    // matter, as labels are only counted and compared.
    std::vector<engine::SceneObject*> stack{root.get()};
    while (!stack.empty()) {
      auto* at = stack.back();
      stack.pop_back();
      for (const auto& child : at->children()) stack.push_back(child.get());
      // The name alone does not decide: the object must also have the icon label role.
      if (at->name() == "Label" && board::RoleOf(*at, board::GraphicKind::Text) == board::ThemeRole::IconLabel) {
        ++labels;
        EXPECT_EQ(at->GetComponent<engine::Text>()->color,
                  board::ThemeColour(board::ThemeRole::IconLabel, Look::Light));
      }
      if (at->name() == "Icon") {
        // Checks that the picture has no role, not its colour itself.
        EXPECT_FALSE(board::RoleOf(*at, board::GraphicKind::Image)) << at->path();
      }
    }
  }
  // Without this minimum the colour check would pass even if the walk met no label.
  EXPECT_GE(labels, 18);
}

}  // namespace
