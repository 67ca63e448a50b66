// GameController: favourites at creation, advertising on the first frame, Escape quits.
#include "app/GameController.h"

#include "ads/AdManager.h"
#include "app/MenuState.h"
#include "app/PanelOptions.h"
#include "app/Prefs.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace {

// Moves the rect's left edge `offset.x` right of its anchor box's left edge and its bottom edge
// `offset.y` above the box's bottom edge, keeping the other two edges where they are. Layout
// units run downwards, so "above" is a smaller y.
void SetLowerLeftOffset(engine::RectTransform& rect, engine::Vector2 offset) {
  const engine::Vector2 p = rect.pivot, a = rect.anchoredPosition, s = rect.sizeDelta;
  const float right = a.x + s.x * (1 - p.x);
  const float top = a.y - s.y * p.y;
  const float left = offset.x, bottom = -offset.y;
  rect.sizeDelta = {right - left, bottom - top};
  rect.anchoredPosition = {left + rect.sizeDelta.x * p.x, top + rect.sizeDelta.y * p.y};
}

}  // namespace

void GameController::Awake() { Prefs::LoadFavIcons(); }

void GameController::Start() {
  if (panelIconsViewPort)
    if (auto* rect = panelIconsViewPort->GetComponent<engine::RectTransform>())
      SetLowerLeftOffset(*rect, {0, kBannerRoom});
  AdManager::InitialiseAds();
}

void GameController::Update() {
  // A menu of ours open over the board takes Escape to close itself.
  if (!OurMenuOpen() && engine::Input::GetKeyDown(engine::Key::Escape)) engine::Application::Quit();
}

void GameController::OptionsSlideIn() {
  PanelOptions::PlayClick();
  if (panelOptions) panelOptions->SlideIn();
}

void GameController::Describe(engine::TypeBuilder<GameController>& type) {
  type.Field("panelIconsViewPort", &GameController::panelIconsViewPort)
      .Field("optionsPullout", &GameController::optionsPullout)
      .Field("panelOptions", &GameController::panelOptions)
      .Method("OptionsSlideIn", &GameController::OptionsSlideIn);
}
