// The board's looks and their putting on the scene.
#include "app/Theme.h"

#include <cmath>
#include <string>

#include "app/ButtonSoundEffect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace board {
namespace {

// Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0xEF465B gives 239/255, 70/255 and
// 91/255, about 0.94, 0.27 and 0.36.
constexpr engine::Color Hex(unsigned rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// The shipped look is the one the resources and components draw by themselves: dark, though two
// pairs of it read poorly (the current tab's label on its red, the grey buttons' labels), which the
// dark look mends. The light look keeps the coloured icons, the red of the current tab and the
// white cards of the pop-ups and the options panel, and turns the board's own surfaces light with
// dark text.
using R = ThemeRole;
// The three colours of a row are the shipped, the dark and the light one, in that order. Where all
// three are equal, ApplyTo leaves the graphic alone, so giving such a role a differing colour also
// makes the theme start painting it.
constexpr ThemeColours kTable[] = {
    {R::Background, "background", Hex(0x2B2D42), Hex(0x2B2D42), Hex(0xF4F5F9)},
    {R::TopBar, "top bar", Hex(0x1F2033), Hex(0x1F2033), Hex(0xFFFFFF)},
    {R::Title, "title", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0x1F2033)},
    {R::TopBarGlyph, "top bar's white buttons", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0x3A3C55)},
    {R::TabBar, "tab bar", Hex(0x24263A), Hex(0x24263A), Hex(0xE4E7EF)},
    {R::Tab, "tab", Hex(0x3A3C55), Hex(0x3A3C55), Hex(0xD0D4E2)},
    {R::TabLabel, "tab label", Hex(0xEDF2F4), Hex(0xEDF2F4), Hex(0x1F2033)},
    {R::CurrentTab, "current tab", Hex(0xEF465B), Hex(0xC8293B), Hex(0xC8293B)},
    {R::CurrentTabLabel, "current tab label", Hex(0xEDF2F4), Hex(0xFFFFFF), Hex(0xFFFFFF)},
    {R::TabArrow, "tab arrow", Hex(0x2E3150), Hex(0x2E3150), Hex(0xD0D4E2)},
    {R::TabArrowLabel, "tab arrow label", Hex(0xEDF2F4), Hex(0xEDF2F4), Hex(0x1F2033)},
    {R::IconLabel, "icon label", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0x1F2033)},
    {R::Notice, "notice", Hex(0xEDF2F4), Hex(0xEDF2F4), Hex(0x3A3C55)},
    {R::FilterBox, "filter box", Hex(0x3A3B4B), Hex(0x3A3B4B), Hex(0xDADDE8)},
    {R::FilterGlass, "filter glass", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0x3A3C55)},
    {R::FilterText, "filter text", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0x1F2033)},
    {R::PopupCard, "pop-up card", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF)},
    {R::PopupTitle, "pop-up title", Hex(0x202124), Hex(0x202124), Hex(0x202124)},
    {R::PopupMessage, "pop-up message", Hex(0x5F6368), Hex(0x5F6368), Hex(0x5F6368)},
    {R::PopupButtonLabel, "pop-up button label", Hex(0x6200EE), Hex(0x6200EE), Hex(0x6200EE)},
    {R::OptionsCard, "options card", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF)},
    {R::OptionsHeading, "options heading", Hex(0x202124), Hex(0x202124), Hex(0x202124)},
    {R::OptionsNote, "options note", Hex(0x5F6368), Hex(0x5F6368), Hex(0x5F6368)},
    {R::OptionsSliderNote, "options slider note", Hex(0x3C4043), Hex(0x3C4043), Hex(0x3C4043)},
    {R::OptionsButton, "options button", Hex(0x2B2D42), Hex(0x2B2D42), Hex(0x2B2D42)},
    {R::OptionsButtonLabel, "options button label", Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF)},
    {R::OptionsSecondaryButton, "options grey button", Hex(0x8D99AE), Hex(0x5C677D), Hex(0x5C677D)},
    {R::OptionsQuitButton, "options quit button", Hex(0xD90429), Hex(0xD90429), Hex(0xD90429)},
    {R::OptionsLink, "options link", Hex(0x1A5FB4), Hex(0x1A5FB4), Hex(0x1A5FB4)},
};

// Each pair is a text or glyph role and the surface it is drawn on. OptionsButtonLabel comes three
// times because one label colour has to read on three button colours.
constexpr ThemeTextPair kPairs[] = {
    {R::Title, R::TopBar},
    {R::TopBarGlyph, R::TopBar},
    {R::TabLabel, R::Tab},
    {R::CurrentTabLabel, R::CurrentTab},
    {R::TabArrowLabel, R::TabArrow},
    {R::IconLabel, R::Background},
    {R::Notice, R::Background},
    {R::FilterText, R::FilterBox},
    {R::PopupTitle, R::PopupCard},
    {R::PopupMessage, R::PopupCard},
    {R::PopupButtonLabel, R::PopupCard},
    {R::OptionsHeading, R::OptionsCard},
    {R::OptionsNote, R::OptionsCard},
    {R::OptionsSliderNote, R::OptionsCard},
    {R::OptionsLink, R::OptionsCard},
    {R::OptionsButtonLabel, R::OptionsButton},
    {R::OptionsButtonLabel, R::OptionsSecondaryButton},
    {R::OptionsButtonLabel, R::OptionsQuitButton},
};

// A role without a row falls back to the first one, Background, so a new role needs its own row in
// kTable.
const ThemeColours& Row(ThemeRole role) {
  for (const auto& row : kTable)
    if (row.role == role) return row;
  return kTable[0];
}

// The tolerance is just above one 8-bit step (1/255 is about 0.0039), so colours one step apart in
// a channel count as equal and colours two steps apart do not.
bool Near(engine::Color a, engine::Color b) {
  constexpr float kNear = 0.004f;
  return std::abs(a.r - b.r) < kNear && std::abs(a.g - b.g) < kNear && std::abs(a.b - b.b) < kNear &&
         std::abs(a.a - b.a) < kNear;
}

// Accepts null, so callers can pass a parent without checking it first.
bool Named(const engine::SceneObject* object, std::string_view name) { return object && object->name() == name; }

bool StartsWith(const engine::SceneObject* object, std::string_view prefix) {
  return object && object->name().starts_with(prefix);
}

// The search starts at the parent, so the object's own name does not count. Names match by prefix,
// so an ancestor whose name goes on after the prefix is found too.
bool Under(const engine::SceneObject& object, std::string_view prefix) {
  for (const auto* at = object.parent(); at; at = at->parent())
    if (at->name().starts_with(prefix)) return true;
  return false;
}

// The current tab is known only by its image's colour. All three looks are compared because the
// image may hold the shipped red 0xEF465B or the 0xC8293B an earlier pass put there; with one look
// alone, a tab already painted would turn into a plain tab on the next pass. The CurrentTab
// colours must therefore stay distinct from the Tab ones.
bool IsCurrentTab(const engine::SceneObject& tab) {
  const auto* image = tab.GetComponent<engine::Image>();
  if (!image) return false;
  const auto& row = Row(R::CurrentTab);
  return Near(image->color, row.shipped) || Near(image->color, row.dark) || Near(image->color, row.light);
}

bool IsTab(const engine::SceneObject& object) {
  // The second test may go through the parent because the first fails on a null one.
  return Named(object.parent(), "Tabs") && Named(object.parent()->parent(), "TabBar");
}

// Finds the role from the object's name and its place in the hierarchy, so renaming or moving an
// object in the scene takes its role away. None means that the theme leaves the image alone.
std::optional<ThemeRole> ImageRole(const engine::SceneObject& object) {
  const auto* parent = object.parent();
  const std::string& name = object.name();
  if (!parent) return name == "MainUI" ? std::optional(R::Background) : std::nullopt;
  if (Named(parent, "MainUI")) {
    if (name == "TopBar") return R::TopBar;
    if (name == "TabBar") return R::TabBar;
    if (name == "FilterBox") return R::FilterBox;
    return std::nullopt;
  }
  // The gear and the leave-favourites tiles are white glyphs, tinted; the star keeps its gold.
  if ((name == "ButtonOptions" || name == "ButtonExitFavs") && Named(parent, "TopBar")) return R::TopBarGlyph;
  if (IsTab(object)) return IsCurrentTab(object) ? R::CurrentTab : R::Tab;
  if (name.starts_with("TabArrow") && Named(parent, "TabBar")) return R::TabArrow;
  if (name == "Glass" && Named(parent, "FilterBox")) return R::FilterGlass;
  if ((name == "FillWide" || name == "FillTall") && Named(parent, "Card") && Under(object, "Bramble"))
    return R::PopupCard;
  if (Under(object, "PanelOptions")) {
    if (name == "Card" && Named(parent, "PanelOptions")) return R::OptionsCard;
    // The exact names must come before the "Button" prefix below, or the quit and grey buttons
    // would be taken for ordinary ones.
    if (name == "ButtonQuit") return R::OptionsQuitButton;
    if (name == "ButtonOutput" || name == "MicLevel" || name == "ButtonExitOptions") return R::OptionsSecondaryButton;
    if (name.starts_with("Button")) return R::OptionsButton;
  }
  return std::nullopt;
}

// The text counterpart of ImageRole, with the same rule: no known name and place, no role.
std::optional<ThemeRole> TextRole(const engine::SceneObject& object) {
  const auto* parent = object.parent();
  if (!parent) return std::nullopt;
  const std::string& name = object.name();
  if (Named(parent, "MainUI")) {
    if (name == "TextInfo" || name == "TextNoMatch") return R::Notice;
    return std::nullopt;
  }
  if (name == "Title" && Named(parent, "TopBar") && Named(parent->parent(), "MainUI")) return R::Title;
  if (name == "Text" && Named(parent, "FilterBox")) return R::FilterText;
  if (name == "Label") {
    // A tab's label has no mark of its own; it follows the colour of the tab's image, so label and
    // tab agree on which tab is current.
    if (IsTab(*parent)) return IsCurrentTab(*parent) ? R::CurrentTabLabel : R::TabLabel;
    if (StartsWith(parent, "TabArrow") && Named(parent->parent(), "TabBar")) return R::TabArrowLabel;
    // An icon is known by its component, not by its name, so this holds for icons of any name.
    if (parent->GetComponent<ButtonSoundEffect>()) return R::IconLabel;
  }
  if (Under(object, "Bramble") && Named(parent, "Card")) {
    if (name == "Title") return R::PopupTitle;
    if (name == "Message") return R::PopupMessage;
  }
  if (name == "Label" && StartsWith(parent, "Button") && Named(parent->parent(), "Buttons") && Under(object, "Bramble"))
    return R::PopupButtonLabel;
  if (Under(object, "PanelOptions")) {
    if (name == "Title" || name == "SFXLabel" || name == "BoostLabel" || name == "RemoteLabel")
      return R::OptionsHeading;
    if (name == "TextVersion" || name == "RemoteAddress" || name == "RemoteMessage" || name == "RemoteHint")
      return R::OptionsNote;
    if (name == "Quiet" || name == "Loud") return R::OptionsSliderNote;
    if (name == "TextLinkSite") return R::OptionsLink;
    if (name == "Label" && (StartsWith(parent, "Button") || Named(parent, "MicLevel"))) return R::OptionsButtonLabel;
  }
  return std::nullopt;
}

// Paints the object and its subtree and returns how many graphics really changed colour. Roles are
// worked out afresh on each visit, so objects made, renamed or recoloured since the last pass are
// handled without any record of them.
int ApplyTo(engine::SceneObject& object, Look look) {
  int changed = 0;
  auto put = [&](engine::Graphic* graphic, GraphicKind kind) {
    if (!graphic) return;
    if (auto role = RoleOf(object, kind)) {
      // A role of one colour in every look is never put on the scene: the component that owns it
      // may change it itself (a link's pressed colour).
      const auto& row = Row(*role);
      if (row.shipped == row.dark && row.dark == row.light) return;
      const engine::Color colour = ThemeColour(*role, look);
      // Writing only on a difference keeps the count honest: a second pass over an unchanged scene
      // returns 0, which Commit relies on.
      if (!Near(graphic->color, colour)) {
        graphic->color = colour;
        ++changed;
      }
    }
  };
  // A tab's image is painted before its label is visited; the label still finds its role because
  // IsCurrentTab knows the new colour as well.
  put(object.GetComponent<engine::Image>(), GraphicKind::Image);
  put(object.GetComponent<engine::Text>(), GraphicKind::Text);
  // An icon's picture keeps its colours: of an icon only its label has a role.
  const bool icon = object.GetComponent<ButtonSoundEffect>() != nullptr;
  for (const auto& child : object.children())
    if (!icon || child->name() == "Label") changed += ApplyTo(*child, look);
  return changed;
}

double Linear(float channel) {
  const double c = channel;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

// Names must match exactly, case included: "Dark" gives none.
std::optional<LookChoice> LookChoiceFromName(std::string_view name) {
  if (name == "desktop") return LookChoice{true, Look::Shipped};
  if (name == "dark") return LookChoice{false, Look::Dark};
  if (name == "light") return LookChoice{false, Look::Light};
  return std::nullopt;
}

// Values other than 1 and 2, with 0 among them, count as no preference and give the shipped look.
Look LookFromColourScheme(unsigned value) {
  switch (value) {
    case 1: return Look::Dark;
    case 2: return Look::Light;
    default: return Look::Shipped;
  }
}

// The shipped look reads "no preference", a name that LookChoiceFromName does not accept, so the
// two are not inverses.
const char* LookName(Look look) {
  switch (look) {
    case Look::Dark: return "dark";
    case Look::Light: return "light";
    case Look::Shipped: break;
  }
  return "no preference";
}

std::span<const ThemeColours> ThemeTable() { return kTable; }

engine::Color ThemeColour(ThemeRole role, Look look) {
  const auto& row = Row(role);
  switch (look) {
    case Look::Dark: return row.dark;
    case Look::Light: return row.light;
    case Look::Shipped: break;
  }
  return row.shipped;
}

std::span<const ThemeTextPair> ThemeTextPairs() { return kPairs; }

// The weights add up to 1, so white gives 1 and black 0. Alpha is ignored: a translucent colour
// counts as if it were opaque.
double RelativeLuminance(engine::Color colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

// The order of the colours does not matter. The result runs from 1 for equal colours to 21 for
// black and white, (1 + 0.05) / (0 + 0.05); the 0.05 also keeps the divisor above zero.
double ContrastRatio(engine::Color a, engine::Color b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<ThemeRole> RoleOf(const engine::SceneObject& object, GraphicKind kind) {
  return kind == GraphicKind::Image ? ImageRole(object) : TextRole(object);
}

// The engine holds this object's address until the destructor takes it back, so the engine must
// outlive the theme. Nothing is painted here.
BoardTheme::BoardTheme(engine::Engine& engine, Look look) : engine_(engine), look_(look) { engine_.AddModule(this); }

BoardTheme::~BoardTheme() { engine_.RemoveModule(this); }

void BoardTheme::SetLook(Look look) {
  if (look == look_) return;
  look_ = look;
  // Applied at once and for the shipped look too: DispatchUI and Commit skip that look, so without
  // this call a switch back to it would leave the dark or light colours on the scene.
  Apply(engine_, look_);
}

void BoardTheme::DispatchUI() {
  // The shipped look is what the scene draws by itself: nothing to put on it.
  if (look_ != Look::Shipped) Apply(engine_, look_);
}

void BoardTheme::Commit() {
  // The empty task is posted only when a graphic was recoloured; a scene already in its look gives
  // 0 and posts nothing.
  if (look_ != Look::Shipped && Apply(engine_, look_) > 0) engine_.Post([] {});
}

int BoardTheme::Apply(engine::Engine& engine, Look look) {
  // Only the board's screen and the options panel hold roles whose colour changes with the look;
  // the other roots (the pop-ups' cards among them, one colour in every look) are not walked, which
  // keeps the walk of every frame short.
  int changed = 0;
  // A role whose colour differs between looks must sit under one of these two roots; under
  // another, RoleOf would name it but no pass would paint it.
  for (const auto& root : engine.roots())
    if (root->name() == "MainUI" || root->name() == "CanvasOptions") changed += ApplyTo(*root, look);
  return changed;
}

}  // namespace board
