// GameController: favourites at creation, Escape quits.
#include "app/GameController.h"

#include "app/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"

void GameController::Awake() { Prefs::LoadFavIcons(); }

void GameController::Update() {
  if (engine::Input::GetKeyDown(engine::Key::Escape)) engine::Application::Quit();
}
