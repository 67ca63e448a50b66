// BoardTabs: the tab buttons, the tab views and the refresh of a running board.
#include "app/BoardTabs.h"

#include <algorithm>

#include "app/BoardFocus.h"
#include "app/BoardListing.h"
#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Color kTabColour{0.227f, 0.235f, 0.333f, 1.0f};
constexpr engine::Color kCurrentTabColour{0.937f, 0.275f, 0.357f, 1.0f};

// Longer tab names are cut, with an ellipsis, to stay inside their button.
constexpr std::size_t kTabCharacters = 14;

// The resource path of a tab button's template, and of an arrow's at an end of the bar.
constexpr const char* kTabTemplate = "board/Tab";
constexpr const char* kArrowTemplate = "board/TabArrow";
// Less than this is no scroll at all.
constexpr float kScrollSlack = 0.5f;

// Whether `key` is an icon of the tab of key `tab`: the top-level files' keys hold no separator
// (an escaped one is "%7C"), a sub-folder's keys start with its tab key and the separator.
bool InTab(std::string_view key, std::string_view tab) {
  if (tab.empty()) return key.find(board::kKeySeparator) == std::string_view::npos;
  return key.size() > tab.size() && key.substr(0, tab.size()) == tab && key[tab.size()] == board::kKeySeparator;
}

// How far the grid is scrolled down, in layout units.
float ScrollOffset(const engine::ScrollRect& scroll) {
  if (!scroll.content) return 0.0f;
  const float range = scroll.content->size().y - scroll.ViewportRect().height;
  return range > 0 ? scroll.normalizedPosition() * range : 0.0f;
}

}  // namespace

void BoardTabs::Start() {
  if (!tabs.empty()) current_ = tabs.front();
  if (panel) panel->searchIcons = icons;
  BuildTabButtons();
  BuildArrows();
  if (textEmpty) textEmpty->SetActive(icons.empty());
}

void BoardTabs::Update() {
  // From the latest layout and this frame's scroll: an arrow shows while tabs lie beyond its end.
  const auto* scroll = BarScroll();
  bool left = false, right = false;
  if (scroll && scroll->content) {
    const float range = scroll->content->size().x - scroll->ViewportRect().width;
    const float offset = range > 0 ? scroll->horizontalNormalizedPosition() * range : 0.0f;
    left = range > kScrollSlack && offset > kScrollSlack;
    right = range > kScrollSlack && offset < range - kScrollSlack;
  }
  if (arrowLeft_ && arrowLeft_->activeSelf() != left) arrowLeft_->SetActive(left);
  if (arrowRight_ && arrowRight_->activeSelf() != right) arrowRight_->SetActive(right);
}

engine::ScrollRect* BoardTabs::BarScroll() const { return gameObject()->GetComponent<engine::ScrollRect>(); }

void BoardTabs::ScrollTabs(int direction) {
  auto* scroll = BarScroll();
  if (!scroll || !scroll->content || !tabsContent || direction == 0) return;
  const engine::Rect view = scroll->ViewportRect();
  const engine::Rect content = scroll->content->worldRect();
  const float range = content.width - view.width;
  if (range <= kScrollSlack) return;
  // In the content's own units: what lies between the arrows now.
  const float offset = view.x - content.x;
  const float clearStart = offset + kArrowWidth, clearEnd = offset + view.width - kArrowWidth;
  float wanted = direction > 0 ? range : 0.0f;
  const auto& buttons = tabsContent->children();
  if (direction > 0) {
    for (const auto& button : buttons) {
      const engine::Rect r = engine::RectTransform::RectOf(*button);
      if (r.x - content.x + r.width > clearEnd + kScrollSlack) {
        wanted = r.x - content.x - kArrowWidth;
        break;
      }
    }
  } else {
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
      const engine::Rect r = engine::RectTransform::RectOf(**it);
      if (r.x - content.x < clearStart - kScrollSlack) {
        wanted = r.x - content.x + r.width + kArrowWidth - view.width;
        break;
      }
    }
  }
  scroll->SetHorizontalNormalizedPosition(std::clamp(wanted, 0.0f, range) / range);
}

bool BoardTabs::ScrollTabIntoView(const engine::SceneObject& tab) {
  auto* scroll = BarScroll();
  if (!scroll) return false;
  engine::Rect r = engine::RectTransform::RectOf(tab);
  r.x -= kArrowWidth;
  r.width += 2 * kArrowWidth;
  return focus::ScrollToShow(*scroll, r);
}

engine::Routine BoardTabs::ShowCurrentTab() {
  co_await engine::WaitForEndOfFrame{};
  if (!tabsContent) co_return;
  const auto at = std::find(tabs.begin(), tabs.end(), current_);
  const auto index = static_cast<std::size_t>(at - tabs.begin());
  const auto& buttons = tabsContent->children();
  if (at == tabs.end() || index >= buttons.size()) co_return;
  // The scroll moved after this frame was drawn: the next frame draws it (and the arrows).
  if (ScrollTabIntoView(*buttons[index])) co_await engine::NextFrame{};
}

std::vector<std::string> BoardTabs::IconsOf(std::string_view tab) const {
  std::vector<std::string> out;
  for (const auto& key : icons)
    if (InTab(key, tab)) out.push_back(key);
  return out;
}

void BoardTabs::ShowTab(std::string tab) {
  if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) {
    engine::Log::Error("BoardTabs: no tab \"" + board::ValidUtf8(tab) + "\" on this board");
    return;
  }
  current_ = std::move(tab);
  MarkCurrentTab();
  StartRoutine(ShowCurrentTab());
  if (!panel) return;
  panel->buttons1 = IconsOf(current_);
  panel->ExitFavIcons();
}

void BoardTabs::Refresh(std::vector<std::string> newTabs, std::vector<std::string> newIcons) {
  const float offset = gridScroll ? ScrollOffset(*gridScroll) : 0.0f;
  tabs = std::move(newTabs);
  icons = std::move(newIcons);
  if (std::find(tabs.begin(), tabs.end(), current_) == tabs.end()) current_ = tabs.empty() ? "" : tabs.front();
  BuildTabButtons();
  StartRoutine(ShowCurrentTab());
  if (textEmpty) textEmpty->SetActive(icons.empty());
  if (!panel) return;
  panel->searchIcons = icons;
  panel->buttons1 = IconsOf(current_);
  const bool favouritesShown = panel->exitFavsIcon && panel->exitFavsIcon->activeSelf();
  if (favouritesShown) panel->LoadFavIcons();
  else panel->ExitFavIcons();
  if (gridScroll) StartRoutine(RestoreScroll(offset));
}

engine::Routine BoardTabs::RestoreScroll(float offset) {
  // The grid's new size is known once the frame's layout has run.
  co_await engine::WaitForEndOfFrame{};
  if (!gridScroll || !gridScroll->content) co_return;
  const float range = gridScroll->content->size().y - gridScroll->ViewportRect().height;
  gridScroll->SetNormalizedPosition(range > 0 ? std::min(offset / range, 1.0f) : 0.0f);
}

void BoardTabs::BuildTabButtons() {
  if (!tabsContent) return;
  while (!tabsContent->children().empty()) engine::Destroy(tabsContent->children().back().get());
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    try {
      auto* tab = engine::InstantiateResource(kTabTemplate, tabsContent);
      tab->SetName("Tab" + std::to_string(i));
      if (auto* label = tab->transform().Find("Label"))
        if (auto* text = label->gameObject().GetComponent<engine::Text>())
          text->SetText(board::Shortened(tabs[i].empty() ? boardName : board::KeyPartText(tabs[i]), kTabCharacters));
      if (auto* button = tab->GetComponent<engine::Button>())
        button->onClick.AddBinding(gameObject(), "BoardTabs", "ShowTab", engine::MessageArg{tabs[i]});
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("BoardTabs: the tab template \"") + kTabTemplate +
                         "\" could not be used: " + e.what());
      return;
    }
  }
  MarkCurrentTab();
}

void BoardTabs::BuildArrows() {
  // After the tabs' container among the bar's children: drawn over the tabs at the bar's ends.
  const struct {
    engine::SceneObject** arrow;
    const char* name;
    const char* label;
    int direction;
  } arrows[] = {{&arrowLeft_, "TabArrowLeft", "\u2039", -1}, {&arrowRight_, "TabArrowRight", "\u203A", 1}};
  for (const auto& a : arrows) {
    try {
      auto* arrow = engine::InstantiateResource(kArrowTemplate, gameObject());
      arrow->SetName(a.name);
      if (a.direction > 0)
        if (auto* rect = arrow->GetComponent<engine::RectTransform>()) {
          rect->anchorMin = {1, 0};
          rect->anchorMax = {1, 1};
          rect->pivot = {1, 0.5f};
        }
      if (auto* label = arrow->transform().Find("Label"))
        if (auto* text = label->gameObject().GetComponent<engine::Text>()) text->SetText(a.label);
      if (auto* button = arrow->GetComponent<engine::Button>())
        button->onClick.AddBinding(gameObject(), "BoardTabs", "ScrollTabs", engine::MessageArg{a.direction});
      arrow->SetActive(false);
      *a.arrow = arrow;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("BoardTabs: the arrow template \"") + kArrowTemplate +
                         "\" could not be used: " + e.what());
      return;
    }
  }
}

void BoardTabs::MarkCurrentTab() {
  if (!tabsContent) return;
  const auto& buttons = tabsContent->children();
  for (std::size_t i = 0; i < buttons.size() && i < tabs.size(); ++i)
    if (auto* image = buttons[i]->GetComponent<engine::Image>())
      image->color = tabs[i] == current_ ? kCurrentTabColour : kTabColour;
}

// ---- Description for the type registry ----

#include "engine/reflect/TypeRegistry.h"

void BoardTabs::Describe(engine::TypeBuilder<BoardTabs>& type) {
  type.Field("boardName", &BoardTabs::boardName)
      .Field("tabs", &BoardTabs::tabs)
      .Field("icons", &BoardTabs::icons)
      .Field("panel", &BoardTabs::panel)
      .Field("tabsContent", &BoardTabs::tabsContent)
      .Field("textEmpty", &BoardTabs::textEmpty)
      .Field("gridScroll", &BoardTabs::gridScroll)
      .Method("ShowTab", &BoardTabs::ShowTab)
      .Method("ScrollTabs", &BoardTabs::ScrollTabs);
}
