// GameController: favourites at creation, Escape quits.
#include "app/GameController.h"

#include "app/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"

void GameController::Awake() { Prefs::LoadFavIcons(); }

void GameController::Update() {
  if (engine::Input::GetKeyDown(engine::Key::Escape)) engine::Application::Quit();
}

void GameController::Describe(engine::TypeBuilder<GameController>& type) {
  type.Field("panelIconsViewPort", &GameController::panelIconsViewPort)
      .Field("optionsPullout", &GameController::optionsPullout);
}
