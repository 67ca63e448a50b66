// IconMenu: the drawing, on a canvas of its own over the board, remade at each change of the menu.
#include <algorithm>
#include <string>

#include "app/BoardListing.h"
#include "app/IconHotkeys.h"
#include "app/IconMenu.h"
#include "app/IconSettings.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::SceneObject;
using engine::Vector2;

namespace {

constexpr const char* kRootName = "IconMenu";
// Above the board (0), below the options panel (300) and everything over that.
constexpr int kSortingOrder = 100;

// kGap: between the menu and its icon, and the least room left to the screen's edges.
constexpr float kWidth = 680, kTitleHeight = 104, kRowHeight = 88, kItemHeight = 72, kPadding = 12, kGap = 8;
constexpr float kTextInset = 32, kItemInset = 96;
constexpr int kFontSize = 40, kTitleFontSize = 44;
// A label longer than this is cut to fit the title row, and the field shows the end of one.
constexpr int kShownCharacters = 24;

constexpr engine::Color kCatcherColour{0, 0, 0, 0.2f};
constexpr engine::Color kPanelColour{0.122f, 0.125f, 0.2f, 1};
constexpr engine::Color kRowColour{0.122f, 0.125f, 0.2f, 1};
constexpr engine::Color kItemColour{0.169f, 0.176f, 0.259f, 1};
constexpr engine::Color kHighlightColour{0.937f, 0.275f, 0.357f, 1};
constexpr engine::Color kTextColour{0.929f, 0.949f, 0.957f, 1};
constexpr engine::Color kValueColour{0.553f, 0.6f, 0.682f, 1};

engine::RectTransform* Box(SceneObject* object, Vector2 at, Vector2 size) {
  auto* rect = object->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {0, 0};
  rect->pivot = {0, 0};
  rect->anchoredPosition = at;
  rect->sizeDelta = size;
  return rect;
}

engine::Text* AddText(SceneObject* parent, const char* name, std::string text, engine::Alignment alignment,
                      engine::Color colour, float inset, int fontSize = kFontSize, bool bold = false) {
  auto* object = SceneObject::Create(name, parent);
  auto* rect = object->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->pivot = {0, 0.5f};
  rect->anchoredPosition = {inset, 0};
  rect->sizeDelta = {-inset - kTextInset, 0};
  auto* label = object->AddComponent<engine::Text>();
  label->text = std::move(text);
  label->fontSize = fontSize;
  label->alignment = alignment;
  label->color = colour;
  label->bold = bold;
  return label;
}

}  // namespace

void IconMenu::MakeRoot() {
  root_ = SceneObject::Create(kRootName);
  root_->AddComponent<engine::RectTransform>();
  root_->AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;
  // Catches every press off the panel: a click there closes the menu and reaches nothing else. A
  // sibling under the panel, not its parent, so that no button but a row holds a row's text.
  auto* catcher = SceneObject::Create("Catcher", root_);
  auto* rect = catcher->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  catcher->AddComponent<engine::Image>()->color = kCatcherColour;
  catcher->AddComponent<engine::Button>()->onClick.AddListener([this] { clicked_ = -1; });
}

void IconMenu::Rebuild() {
  if (!open_ || !root_) return;
  if (panel_) engine::Destroy(panel_);
  panel_ = SceneObject::Create("Panel", root_);
  auto* panelRect = Box(panel_, {0, 0}, {kWidth, 0});
  panel_->AddComponent<engine::Image>()->color = kPanelColour;
  const IconSetting& now = IconSettings::Current().Of(key_);
  const auto& hotkeys = IconHotkeys::Current();
  float y = kPadding;

  auto* title = SceneObject::Create("Title", panel_);
  Box(title, {0, y}, {kWidth, kTitleHeight});
  AddText(title, "Label", board::Shortened(label_, kShownCharacters), engine::Alignment::MiddleLeft, kTextColour,
          kTextInset, kTitleFontSize, true);
  y += kTitleHeight;

  const auto rows = Rows();
  highlight_ = std::clamp(highlight_, 0, static_cast<int>(rows.size()) - 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool lit = static_cast<int>(i) == highlight_ && !sub_;
    auto* row = SceneObject::Create("Row" + std::to_string(i), panel_);
    Box(row, {0, y}, {kWidth, kRowHeight});
    row->AddComponent<engine::Image>()->color = lit ? kHighlightColour : kRowColour;
    row->AddComponent<engine::Button>()->onClick.AddListener([this, i] { clicked_ = static_cast<int>(i); });
    y += kRowHeight;
    std::string label, value;
    switch (rows[i]) {
      case Row::Stop: label = "Stop"; break;
      case Row::Mode:
        label = "When tapped again";
        value = ModeTitle(now.mode);
        break;
      case Row::Volume:
        label = "Volume";
        value = VolumeText(now.volumeDb);
        break;
      case Row::Hotkey:
        label = "Hotkey\u2026";
        if (!hotkeys.available()) value = "not in this run";
        else if (wait_ == Wait::Chord) value = "press the keys";
        else value = hotkeys.chordOf(key_).empty() ? "none" : hotkeys.chordOf(key_);
        break;
      case Row::ClearHotkey: label = "Clear hotkey"; break;
      case Row::Rename:
        if (wait_ == Wait::Name) {
          label = FilterTail(typed_, kShownCharacters - 4) + "|";  // the end being typed in sight
          value = "Return keeps";
        } else {
          label = "Rename";
        }
        break;
      case Row::Favourite: {
        const auto& favourites = PanelIcons::favIcons.get();
        label = std::find(favourites.begin(), favourites.end(), key_) != favourites.end() ? "Remove from favourites"
                                                                                          : "Add to favourites";
        break;
      }
    }
    AddText(row, "Label", label, engine::Alignment::MiddleLeft, kTextColour, kTextInset);
    if (!value.empty())
      AddText(row, "Value", value, engine::Alignment::MiddleRight, lit ? kTextColour : kValueColour, kTextInset);
    if (sub_ != rows[i]) continue;
    // The sub-list of the row's values, under it, the current one marked.
    for (int item = 0; item < SubCount(); ++item) {
      const bool current = sub_ == Row::Mode ? Modes()[static_cast<std::size_t>(item)].first == now.mode
                                             : VolumeSteps()[static_cast<std::size_t>(item)] == now.volumeDb;
      auto* choice = SceneObject::Create("Choice" + std::to_string(item), panel_);
      Box(choice, {0, y}, {kWidth, kItemHeight});
      choice->AddComponent<engine::Image>()->color = item == subHighlight_ ? kHighlightColour : kItemColour;
      choice->AddComponent<engine::Button>()->onClick.AddListener([this, item] { clicked_ = -2 - item; });
      y += kItemHeight;
      if (current) AddText(choice, "Mark", "\u2713", engine::Alignment::MiddleLeft, kTextColour, kTextInset + 16);
      AddText(choice, "Label",
              sub_ == Row::Mode ? Modes()[static_cast<std::size_t>(item)].second
                                : VolumeText(VolumeSteps()[static_cast<std::size_t>(item)]),
              engine::Alignment::MiddleLeft, kTextColour, kItemInset);
    }
  }
  panelRect->sizeDelta = {kWidth, y + kPadding};
  Place();
}

engine::Rect IconMenu::Room() const {
  engine::Rect room = engine::RectTransform::ScreenRect();
  // Above the banner's strip under the grid, which an ad's canvas draws over.
  const auto* board = Board();
  const auto* viewport = board && board->panelIcons ? board->panelIcons->parent() : nullptr;
  if (const auto* rect = viewport ? viewport->GetComponent<engine::RectTransform>() : nullptr) {
    const engine::Rect grid = rect->worldRect();
    room.height = std::clamp(grid.y + grid.height - room.y, 0.0f, room.height);
  }
  return room;
}

void IconMenu::Place() {
  auto* rect = panel_ ? panel_->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return;
  const engine::Rect screen = engine::RectTransform::ScreenRect();
  const engine::Rect room = Room();
  const Vector2 size = rect->sizeDelta;
  Vector2 at{room.x + (room.width - size.x) / 2, room.y + (room.height - size.y) / 2};
  if (beside_) {
    // Right of the icon when it fits there, level with its top; else left of it; else under it,
    // or over it, centred on it.
    const float right = beside_->x + beside_->width + kGap, left = beside_->x - kGap - size.x;
    const float below = beside_->y + beside_->height + kGap, above = beside_->y - kGap - size.y;
    if (right + size.x <= room.x + room.width - kGap) {
      at = {right, beside_->y};
    } else if (left >= room.x + kGap) {
      at = {left, beside_->y};
    } else {
      at.x = beside_->x + (beside_->width - size.x) / 2;
      at.y = below + size.y <= room.y + room.height - kGap || above < room.y + kGap ? below : above;
    }
  }
  // Kept inside the room (a menu taller than it keeps its top in sight).
  at.x = std::clamp(at.x, room.x + kGap, std::max(room.x + kGap, room.x + room.width - size.x - kGap));
  at.y = std::clamp(at.y, room.y + kGap, std::max(room.y + kGap, room.y + room.height - size.y - kGap));
  rect->anchoredPosition = {at.x - screen.x, at.y - screen.y};
}
