// Favourites in the preference store.
#include "app/Prefs.h"

#include <string>

#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"

namespace {

engine::PreferenceStore* Store() {
  auto* store = engine::Service<engine::PreferenceStore>();
  if (!store) engine::Log::Error("Prefs: no preference store");
  return store;
}

}  // namespace

void Prefs::LoadFavIcons() {
  auto* store = Store();
  if (!store) return;
  const int count = store->GetInt("FavsCount", 0);
  for (int i = 0; i < count; ++i) PanelIcons::favIcons->push_back(store->GetString("favsList_" + std::to_string(i)));
}

void Prefs::SaveFavIcons() {
  auto* store = Store();
  if (!store) return;
  const auto& favs = *PanelIcons::favIcons;
  store->SetInt("FavsCount", static_cast<int>(favs.size()));
  for (std::size_t i = 0; i < favs.size(); ++i) store->SetString("favsList_" + std::to_string(i), favs[i]);
}

void Prefs::LoadAllPrefs() { LoadFavIcons(); }
