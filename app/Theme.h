// The board's looks: the colours the app ships with (the look when the desktop states no
// preference), and a dark and a light look, each a table of colours per element role of the board's
// own screen (background, top bar, tabs, icon labels, filter box, pop-ups, options panel).
// `BoardTheme` puts a look on the scene and keeps it there while objects come and go, so a change
// of look redraws at once, without a restart. Main thread only.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace board {

enum class Look { Shipped, Dark, Light };

// "desktop" (follow the desktop's colour scheme), "dark", "light"; anything else: none.
struct LookChoice {
  bool followDesktop = true;
  Look look = Look::Shipped;
};
std::optional<LookChoice> LookChoiceFromName(std::string_view name);

// The desktop's colour-scheme value (0 no preference, 1 prefer dark, 2 prefer light; others: none).
Look LookFromColourScheme(unsigned value);
const char* LookName(Look look);

enum class ThemeRole {
  Background,
  TopBar,
  Title,
  TopBarGlyph,
  TabBar,
  Tab,
  TabLabel,
  CurrentTab,
  CurrentTabLabel,
  TabArrow,
  TabArrowLabel,
  IconLabel,
  Notice,
  FilterBox,
  FilterGlass,
  FilterText,
  PopupCard,
  PopupTitle,
  PopupMessage,
  PopupButtonLabel,
  OptionsCard,
  OptionsHeading,
  OptionsNote,
  OptionsSliderNote,
  OptionsButton,
  OptionsButtonLabel,
  OptionsSecondaryButton,
  OptionsQuitButton,
  OptionsLink,
};

struct ThemeColours {
  ThemeRole role;
  const char* name;
  engine::Color shipped, dark, light;
};

// Every role and its colours in the three looks.
std::span<const ThemeColours> ThemeTable();
engine::Color ThemeColour(ThemeRole role, Look look);

// A text role and the role it is read on.
struct ThemeTextPair {
  ThemeRole text, background;
};
std::span<const ThemeTextPair> ThemeTextPairs();

// WCAG's relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double RelativeLuminance(engine::Color colour);
double ContrastRatio(engine::Color a, engine::Color b);

// The role of an object's image or text on the board's screen, found from its place in the scene;
// none for what keeps its own colours (icon pictures, initials, ads, the consent panels).
enum class GraphicKind { Image, Text };
std::optional<ThemeRole> RoleOf(const engine::SceneObject& object, GraphicKind kind);

// Puts the look on the engine's scene, from the frame's UI dispatch (before updates) and again at
// its end (after routines), and asks for one more frame when the end found something to recolour,
// so what a routine made is never left on screen in the other look. It adds itself to the engine's
// modules while it lives.
class BoardTheme : public engine::EngineModule {
 public:
  explicit BoardTheme(engine::Engine& engine, Look look = Look::Shipped);
  ~BoardTheme() override;
  BoardTheme(const BoardTheme&) = delete;
  BoardTheme& operator=(const BoardTheme&) = delete;

  Look look() const { return look_; }
  void SetLook(Look look);

  void DispatchUI() override;
  void Commit() override;

  // Recolours every graphic of the board's screen and options panel whose role's colour differs
  // between the looks; how many changed.
  static int Apply(engine::Engine& engine, Look look);

 private:
  engine::Engine& engine_;
  Look look_;
};

}  // namespace board
