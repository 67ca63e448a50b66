// PanelIcons: the full grid, the favourites grid and the favourites toggle.
#include "app/PanelIcons.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/BoardGrid.h"
#include "app/IconLabel.h"
#include "app/IconSettings.h"
#include "app/NameFilter.h"
#include "app/PlayingRing.h"
#include "app/Prefs.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "popup/Bramble.h"

namespace {

// How long the first build of a folder board's grid waits for the headers still being opened, in
// real time: those that come later make their icons tappable as they come.
constexpr double kFirstBuildHeaderWait = 0.5;

void SetSize(engine::SceneObject* object, engine::Vector2 size) {
  if (auto* rt = object->GetComponent<engine::RectTransform>()) rt->SetSize(size);
}

float CurrentWidth(engine::SceneObject* object) {
  auto* rt = object->GetComponent<engine::RectTransform>();
  return rt ? rt->size().x : 0.0f;
}

// What the icon reads: its first text, depth first; the object name when it has none.
std::string TextOfIcon(engine::SceneObject* icon) {
  if (auto* text = icon->GetComponent<engine::Text>()) return text->text;
  for (const auto& child : icon->children()) {
    std::string label = TextOfIcon(child.get());
    if (!label.empty()) return label;
  }
  return {};
}

// A built-in icon draws the label its settings give it on its "Label" text, else its template's.
void DrawSetLabel(engine::SceneObject& icon, const std::string& key) {
  const auto& set = IconSettings::Current().Of(key).label;
  auto* part = icon.transform().Find("Label");
  auto* text = part ? part->gameObject().GetComponent<engine::Text>() : nullptr;
  if (!text) return;
  if (set) text->SetText(*set);
  else text->SetText(OwnIconLabel(key));
}

}  // namespace

float PanelIcons::CellSizeFor(int widthPixels, float dpi) {
  if (static_cast<float>(widthPixels) / dpi > 4.0f) return static_cast<float>(widthPixels / 6);
  return static_cast<float>(widthPixels) / 4.5f;
}

void PanelIcons::OnEnable() {
  StartRoutine(FirstLoadIcons());
  StartRoutine(PrepareFirstIcons());
  if (!labelsWatch_)
    labelsWatch_ = IconSettings::Current().changed.Subscribe([this](const std::string& key) { Relabel(key); });
}

void PanelIcons::OnDisable() {
  // The context may be going already, and its settings with it.
  if (labelsWatch_ && engine::Context::Current()) IconSettings::Current().changed.Unsubscribe(*labelsWatch_);
  labelsWatch_.reset();
}

void PanelIcons::Relabel(const std::string& key) {
  // Every change of the icon's settings comes here; only a new label changes what is drawn.
  const auto& set = IconSettings::Current().Of(key).label;
  auto& last = shownLabels_[key];
  if (last == set) return;
  last = set;
  if (auto* grid = Grid()) {
    grid->Relabel(key);
  } else if (panelIcons) {
    for (const auto& row : panelIcons->children())
      for (const auto& icon : row->children())
        if (!icon->destroyed() && icon->name() == key) DrawSetLabel(*icon, key);
  }
  // The filter matches the new label: the view may now hold other icons.
  if (!nameFilter_.empty()) {
    if (favsShown_) LoadFavIcons();
    else LoadIcons();
  }
}

engine::Routine PanelIcons::PrepareFirstIcons() {
  // After the first frame is shown (the first wait ends within it, before it draws), within the
  // grid's wait: the frame that builds the grid then finds the templates read and the pictures and
  // labels made, and only places the icons. Only the icons of the first screen: a big board's
  // others are made as they come into view.
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  auto* ui = engine::Service<engine::UiSystem>();
  // A folder board's icons are not templates of their own: its grid makes and binds them itself.
  if (!ui || !panelIcons || !iconsRow || Grid()) co_return;
  constexpr int kIconsPerRow = 3;
  const float cell = CellSize();
  if (!(cell > 0)) co_return;
  const auto rows = static_cast<std::size_t>(std::ceil(static_cast<float>(engine::Screen::height()) / cell)) + 1;
  const std::size_t count = std::min(buttons1.size(), rows * kIconsPerRow);
  std::vector<engine::SceneObject*> icons;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      auto* icon = engine::InstantiateResource("Buttons/" + buttons1[i], nullptr);
      SetSize(icon, {cell, cell});
      icons.push_back(icon);
    } catch (const std::exception&) {
      // The grid's build names the template that cannot be used.
    }
  }
  ui->PrepareToDraw({icons.begin(), icons.end()});
  for (auto* icon : icons) engine::Destroy(icon);
}

engine::Routine PanelIcons::FirstLoadIcons() {
  co_await engine::WaitForSeconds{0.1};
  if (auto* grid = Grid()) grid->AwaitHeaders(kFirstBuildHeaderWait);
  LoadIcons();
}

float PanelIcons::GetDPI() {
  auto activity = engine::android::AndroidBridge::currentActivity();
  engine::android::DisplayMetrics metrics;
  activity.getWindowManager().getDefaultDisplay().getMetrics(metrics);
  return (metrics.xdpi + metrics.ydpi) * 0.5f;
}

float PanelIcons::CellSize() { return CellSizeFor(engine::Screen::profile().width, GetDPI()); }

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
  // The filter matches an icon on its drawn label (its name when it has none), so it is made to
  // read it.
  const std::string path = "Buttons/" + name;
  try {
    auto* icon = engine::InstantiateResource(path, row);
    icon->SetName(name);
    if (IconSettings::Current().Of(name).label) DrawSetLabel(*icon, name);
    if (!nameFilter_.empty()) {
      std::string label = TextOfIcon(icon);
      if (!LabelMatchesFilter(label.empty() ? name : label, nameFilter_)) {
        engine::Destroy(icon);
        return false;
      }
    }
    SetSize(icon, {cell, cell});
    icon->AddComponent<PlayingRing>();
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
  bool any = false;
  for (const auto& name : names) {
    if (!iR || inRow == kIconsPerRow) {
      iR = AddRow(cell);
      inRow = 0;
    }
    // A name that makes no icon, or that the filter leaves out, leaves its place to the next name,
    // so rows hold only icons.
    if (AddIcon(name, iR, cell)) {
      ++inRow;
      any = true;
    }
  }
  if (iR && inRow == 0) {
    engine::Destroy(iR);
    iR = nullptr;
  }
  if (!any && !nameFilter_.empty()) ShowNoMatch();
}

void PanelIcons::ShowNoMatch() {
  if (!textNoMatch) return;
  // The end of a long filter is enough to recognise it by, and keeps the line to two rows.
  if (auto* text = textNoMatch->GetComponent<engine::Text>())
    text->text = "No sound matches \"" + FilterTail(nameFilter_, 32) + "\"";
  textNoMatch->SetActive(true);
}

BoardGrid* PanelIcons::Grid() const { return gameObject()->GetComponent<BoardGrid>(); }

void PanelIcons::ShowOnGrid(BoardGrid& grid, const std::vector<std::string>& names, bool tabInLabels) {
  if (!panelIcons || !iconsRow) {
    engine::Log::Error("PanelIcons: panelIcons and iconsRow must be set");
    return;
  }
  if (textNoMatch) textNoMatch->SetActive(false);
  grid.Show(names, nameFilter_, CellSize(), tabInLabels);
  if (grid.shownNames().empty() && !nameFilter_.empty()) ShowNoMatch();
}

std::optional<float> PanelIcons::StartGrid() {
  if (!panelIcons || !iconsRow) {
    engine::Log::Error("PanelIcons: panelIcons and iconsRow must be set");
    return std::nullopt;
  }
  ClearGrid();
  if (textNoMatch) textNoMatch->SetActive(false);
  return CellSize();
}

void PanelIcons::LoadIcons() {
  if (auto* grid = Grid()) {
    favsShown_ = false;
    // A search looks across every tab; without a filter the tab shown is back.
    const bool everyTab = !nameFilter_.empty() && !searchIcons.empty();
    ShowOnGrid(*grid, everyTab ? searchIcons : buttons1, everyTab);
    if (textInfo) textInfo->SetActive(false);
    return;
  }
  const auto started = StartGrid();
  if (!started) return;
  favsShown_ = false;
  AddIcons(buttons1, *started);
  if (textInfo) textInfo->SetActive(false);
}

void PanelIcons::LoadFavIcons() {
  if (auto* grid = Grid()) {
    favsShown_ = true;
    if (favIcons->empty()) {
      if (textNoMatch) textNoMatch->SetActive(false);
      grid->Show({}, nameFilter_, CellSize());
      if (textInfo) textInfo->SetActive(true);
      return;
    }
    ShowOnGrid(*grid, *favIcons);
    return;
  }
  const auto started = StartGrid();
  if (!started) return;
  favsShown_ = true;
  if (favIcons->empty()) {
    if (textInfo) textInfo->SetActive(true);
    return;
  }
  AddIcons(*favIcons, *started);
}

void PanelIcons::ToggleFavsIcon(std::string name) {
  // A folder board's pop-up names the icon by its label, as its grid draws it; its key is for
  // the board's own bookkeeping. A favourite no longer on the board keeps its key.
  const std::string shown = IconName(name);
  std::string message;
  auto it = std::find(favIcons->begin(), favIcons->end(), name);
  if (it != favIcons->end()) {
    favIcons->erase(it);
    LoadFavIcons();
    message = shown + " removed from favs";
  } else {
    favIcons->push_back(name);
    message = shown + " added to favs";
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

void PanelIcons::SetNameFilter(std::string filter) {
  if (filter == nameFilter_) return;
  nameFilter_ = std::move(filter);
  if (favsShown_) LoadFavIcons();
  else LoadIcons();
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
      .Field("textNoMatch", &PanelIcons::textNoMatch)
      .Method("ToggleFavsIcon", &PanelIcons::ToggleFavsIcon)
      .Method("LoadFavIcons", &PanelIcons::LoadFavIcons)
      .Method("DisplayFavIcons", &PanelIcons::DisplayFavIcons)
      .Method("ExitFavIcons", &PanelIcons::ExitFavIcons);
}
