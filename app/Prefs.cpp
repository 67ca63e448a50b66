// Favourites in the preference store.
#include "app/Prefs.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"

namespace {

constexpr std::string_view kCountKey = "FavsCount";
constexpr std::string_view kNamePrefix = "favsList_";
// More favourites than a board could ever hold; a larger stored count is damage, not a list.
constexpr int kMaxFavourites = 65536;

engine::PreferenceStore* Store() {
  auto* store = engine::Service<engine::PreferenceStore>();
  if (!store) engine::Log::Error("Prefs: no preference store");
  return store;
}

std::string CountKey() { return *Prefs::keyPrefix + std::string(kCountKey); }
std::string NamePrefix() { return *Prefs::keyPrefix + std::string(kNamePrefix); }
std::string NameKey(int index) { return NamePrefix() + std::to_string(index); }

// The index of a name key written by SaveFavIcons ("favsList_12"), or -1 for any other key.
int IndexOf(std::string_view key) {
  const auto digits = key.substr(NamePrefix().size());
  int index = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || index < 0) return -1;
  return std::to_string(index) == digits ? index : -1;  // "favsList_07" is not index 7
}

// The names actually stored below `count`, in index order; gaps are skipped. Costs what the store
// holds, whatever the count.
void LoadStoredNames(const engine::PreferenceStore& store, int count) {
  std::vector<std::pair<int, std::string>> found;
  for (auto& key : store.KeysStartingWith(NamePrefix())) {
    const int index = IndexOf(key);
    if (index >= 0 && index < count) found.emplace_back(index, std::move(key));
  }
  std::sort(found.begin(), found.end());
  for (const auto& [index, key] : found) PanelIcons::favIcons->push_back(store.GetString(key));
}

}  // namespace

void Prefs::LoadFavIcons() {
  auto* store = Store();
  if (!store) return;
  const int count = store->GetInt(CountKey(), 0);
  if (count > kMaxFavourites) {
    engine::Log::Error("Prefs: the stored \"" + CountKey() + "\" " + std::to_string(count) +
                       " is above the limit of " + std::to_string(kMaxFavourites) +
                       " favourites; the store is damaged, so only the names stored are read");
    LoadStoredNames(*store, count);
    return;
  }
  for (int i = 0; i < count; ++i) PanelIcons::favIcons->push_back(store->GetString(NameKey(i)));
}

void Prefs::SaveFavIcons() {
  auto* store = Store();
  if (!store) return;
  const auto& favs = *PanelIcons::favIcons;
  store->SetInt(CountKey(), static_cast<int>(favs.size()));
  for (std::size_t i = 0; i < favs.size(); ++i) store->SetString(NameKey(static_cast<int>(i)), favs[i]);
}

void Prefs::LoadAllPrefs() { LoadFavIcons(); }
