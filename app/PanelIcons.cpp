// PanelIcons: the full grid, the favourites grid and the favourites toggle.
#include "app/PanelIcons.h"

#include <algorithm>
#include <optional>

#include "app/Prefs.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "popup/Bramble.h"

std::vector<std::string> PanelIcons::favIcons;

namespace {

void SetSize(engine::SceneObject* object, engine::Vector2 size) {
  if (auto* rt = object->GetComponent<engine::RectTransform>()) rt->SetSize(size);
}

float CurrentWidth(engine::SceneObject* object) {
  auto* rt = object->GetComponent<engine::RectTransform>();
  return rt ? rt->size().x : 0.0f;
}

}  // namespace

float PanelIcons::CellSizeFor(int widthPixels, float dpi) {
  if (static_cast<float>(widthPixels) / dpi > 4.0f) return static_cast<float>(widthPixels / 6);
  return static_cast<float>(widthPixels) / 4.5f;
}

void PanelIcons::OnEnable() { StartRoutine(FirstLoadIcons()); }

engine::Routine PanelIcons::FirstLoadIcons() {
  co_await engine::WaitForSeconds{0.1};
  LoadIcons();
}

float PanelIcons::GetDPI() {
  auto activity = engine::android::AndroidBridge::currentActivity();
  engine::android::DisplayMetrics metrics;
  activity.getWindowManager().getDefaultDisplay().getMetrics(metrics);
  return (metrics.xdpi + metrics.ydpi) * 0.5f;
}

float PanelIcons::CellSize() { return CellSizeFor(engine::Screen::width(), GetDPI()); }

void PanelIcons::ClearGrid() {
  if (!panelIcons) return;
  // Destroy detaches at once, so the list shrinks as we go.
  while (!panelIcons->children().empty()) engine::Destroy(panelIcons->children().back().get());
}

engine::SceneObject* PanelIcons::AddRow(float cell) {
  auto* row = engine::Instantiate(*iconsRow, panelIcons);
  // The row template stays hidden in the scene; its copies are shown.
  row->SetActive(true);
  SetSize(row, {CurrentWidth(row), cell});
  return row;
}

void PanelIcons::AddIcon(const std::string& name, engine::SceneObject* row, float cell) {
  const std::string path = "Buttons/" + name;
  try {
    auto* icon = engine::InstantiateResource(path, row);
    icon->SetName(name);
    SetSize(icon, {cell, cell});
  } catch (const std::exception& e) {
    engine::Log::Error("Icon template \"" + path + "\" could not be used: " + e.what());
  }
}

std::optional<float> PanelIcons::StartGrid() {
  if (!panelIcons || !iconsRow) {
    engine::Log::Error("PanelIcons: panelIcons and iconsRow must be set");
    return std::nullopt;
  }
  ClearGrid();
  return CellSize();
}

void PanelIcons::LoadIcons() {
  const auto started = StartGrid();
  if (!started) return;
  const float cell = *started;
  const auto& names = buttons1;
  for (std::size_t i = 0; i < names.size(); i += 3) {
    auto* row = AddRow(cell);
    for (std::size_t k = i; k < i + 3 && k < names.size(); ++k) AddIcon(names[k], row, cell);
  }
  if (textInfo) textInfo->SetActive(false);
}

void PanelIcons::LoadFavIcons() {
  const auto started = StartGrid();
  if (!started) return;
  const float cell = *started;
  if (favIcons.empty()) {
    if (textInfo) textInfo->SetActive(true);
    return;
  }
  int counter = 3;
  for (const auto& name : favIcons) {
    if (counter % 3 == 0) iR = AddRow(cell);
    ++counter;
    AddIcon(name, iR, cell);
  }
}

void PanelIcons::ToggleFavsIcon(std::string name) {
  std::string message;
  auto it = std::find(favIcons.begin(), favIcons.end(), name);
  if (it != favIcons.end()) {
    favIcons.erase(it);
    LoadFavIcons();
    message = name + " removed from favs";
  } else {
    favIcons.push_back(name);
    message = name + " added to favs";
  }
  if (auto* popups = Vintrel::Bramble::Bramble::Instance()) popups->_Show("Success", message);
  Prefs::SaveFavIcons();
}

void PanelIcons::DisplayFavIcons() {
  if (displayFavsIcon) displayFavsIcon->SetActive(false);
  if (exitFavsIcon) exitFavsIcon->SetActive(true);
  LoadFavIcons();
}

void PanelIcons::ExitFavIcons() {
  if (displayFavsIcon) displayFavsIcon->SetActive(true);
  if (exitFavsIcon) exitFavsIcon->SetActive(false);
  LoadIcons();
}

// ---- Description for the type registry, which only this part needs ----

#include "engine/reflect/TypeRegistry.h"

void PanelIcons::Describe(engine::TypeBuilder<PanelIcons>& type) {
  type.Field("buttons1", &PanelIcons::buttons1)
      .Field("iconsRow", &PanelIcons::iconsRow)
      .Field("panelIcons", &PanelIcons::panelIcons)
      .Field("exitFavsIcon", &PanelIcons::exitFavsIcon)
      .Field("displayFavsIcon", &PanelIcons::displayFavsIcon)
      .Field("textInfo", &PanelIcons::textInfo)
      .Method("ToggleFavsIcon", &PanelIcons::ToggleFavsIcon)
      .Method("LoadFavIcons", &PanelIcons::LoadFavIcons)
      .Method("DisplayFavIcons", &PanelIcons::DisplayFavIcons)
      .Method("ExitFavIcons", &PanelIcons::ExitFavIcons);
}
