// BoardTabs: the tab buttons, the tab views and the refresh of a running board.
#include "app/BoardTabs.h"

#include <algorithm>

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

// The resource path of a tab button's template.
constexpr const char* kTabTemplate = "board/Tab";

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
  if (textEmpty) textEmpty->SetActive(icons.empty());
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
      .Method("ShowTab", &BoardTabs::ShowTab);
}
