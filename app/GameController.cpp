// GameController: favourites at creation, Escape quits.
#include "app/GameController.h"

#include "app/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"

float GameController::SFXVol = 0.0f;
bool GameController::audioBoost = false;
std::int32_t GameController::adsRandomFactor = 20;

void GameController::Awake() { Prefs::LoadFavIcons(); }

void GameController::Update() {
  if (engine::Input::GetKeyDown(engine::Key::Escape)) engine::Application::Quit();
}

void GameController::Describe(engine::TypeBuilder<GameController>& type) {
  type.Field("panelIconsViewPort", &GameController::panelIconsViewPort)
      .Field("optionsPullout", &GameController::optionsPullout);
}
