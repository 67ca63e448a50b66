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

bool PanelIcons::AddIcon(const std::string& name, engine::SceneObject* row, float cell) {
  const std::string path = "Buttons/" + name;
  try {
    auto* icon = engine::InstantiateResource(path, row);
    icon->SetName(name);
    SetSize(icon, {cell, cell});
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error("Icon template \"" + path + "\" could not be used: " + e.what());
    return false;
  }
}

void PanelIcons::AddIcons(const std::vector<std::string>& names, float cell) {
  constexpr int kIconsPerRow = 3;
  iR = nullptr;
  int inRow = 0;
  for (const auto& name : names) {
    if (!iR || inRow == kIconsPerRow) {
      iR = AddRow(cell);
      inRow = 0;
    }
    // A name that makes no icon leaves its place to the next name, so rows hold only icons.
    if (AddIcon(name, iR, cell)) ++inRow;
  }
  if (iR && inRow == 0) {
    engine::Destroy(iR);
    iR = nullptr;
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
  AddIcons(buttons1, *started);
  if (textInfo) textInfo->SetActive(false);
}

void PanelIcons::LoadFavIcons() {
  const auto started = StartGrid();
  if (!started) return;
  if (favIcons->empty()) {
    if (textInfo) textInfo->SetActive(true);
    return;
  }
  AddIcons(*favIcons, *started);
}

void PanelIcons::ToggleFavsIcon(std::string name) {
  std::string message;
  auto it = std::find(favIcons->begin(), favIcons->end(), name);
  if (it != favIcons->end()) {
    favIcons->erase(it);
    LoadFavIcons();
    message = name + " removed from favs";
  } else {
    favIcons->push_back(name);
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
