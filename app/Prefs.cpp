// Favourites in the preference store.
#include "app/Prefs.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PanelIcons.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/store/PreferenceStore.h"
#include "popup/Bramble.h"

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

// The store whose commits are watched for the favourites' debug line, one per context.
const engine::PerContext<const engine::PreferenceStore*> watchedStore{nullptr};
// A save whose first commit has not come yet: its failure is told once, in a pop-up.
const engine::PerContext<bool> saveAwaitingCommit{false};

bool TouchesFavourites(const engine::PreferenceCommit& commit) {
  return commit.Touches(CountKey()) || commit.TouchesPrefix(NamePrefix());
}

// The debug lines that trace the favourites into the file, with the frame and the list as a JSON
// array of names:
//   favourites save frame 412: ["boing","laser"]    the list handed to the store (pending)
//   favourites commit frame 412: ["boing","laser"]  the list the file now holds
// A commit line comes only once its transaction is in the file, so a crash test takes every list
// it reports as durable, and a save line after the last commit as the only other state the file
// may be in.
void LogFavourites(std::string_view stage, const std::vector<std::string>& list) {
  engine::Log::Debug("favourites " + std::string(stage) + " frame " + std::to_string(engine::Time::frameCount()) +
                     ": " + nlohmann::json(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void WatchCommits(engine::PreferenceStore& store) {
  if (watchedStore.get() == &store) return;
  watchedStore = &store;
  store.commitFailed().Subscribe([](const engine::PreferenceStore&, const engine::PreferenceCommit& commit) {
    if (!*saveAwaitingCommit || !TouchesFavourites(commit)) return;
    saveAwaitingCommit = false;
    // The "Success" pop-up of the toggle is already up; this one says the list is not kept yet.
    if (auto* popups = Vintrel::Bramble::Bramble::Instance())
      popups->_Show("Not saved", "The change to favs could not be saved");
  });
  store.committed().Subscribe([](const engine::PreferenceStore& committed, const engine::PreferenceCommit& commit) {
    if (TouchesFavourites(commit)) saveAwaitingCommit = false;
    if (!engine::Log::Enabled(engine::LogLevel::Debug)) return;
    if (!TouchesFavourites(commit)) return;
    const int count = std::clamp(committed.GetInt(CountKey(), 0), 0, kMaxFavourites);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(committed.GetString(NameKey(i)));
    LogFavourites("commit", names);
  });
}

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
  WatchCommits(*store);
  constexpr int kNoCount = std::numeric_limits<int>::min();
  const int count = store->GetInt(CountKey(), kNoCount);
  if (count == kNoCount) {
    // No count: no favourites. A count of another type (the store logs it) is damage like a count
    // beyond any list: the names stored are read, so that the next save keeps them.
    if (store->HasKey(CountKey())) {
      engine::Log::Info("Prefs: the stored \"" + CountKey() + "\" is not a number; the names stored are read instead");
      LoadStoredNames(*store, kMaxFavourites);
    }
    return;
  }
  if (count > kMaxFavourites) {
    engine::Log::Error("Prefs: the stored \"" + CountKey() + "\" " + std::to_string(count) + " is above the limit of " +
                       std::to_string(kMaxFavourites) +
                       " favourites; the store is damaged, so only the names stored are read");
    LoadStoredNames(*store, count);
    return;
  }
  for (int i = 0; i < count; ++i) PanelIcons::favIcons->push_back(store->GetString(NameKey(i)));
}

void Prefs::SaveFavIcons() {
  auto* store = Store();
  if (!store) return;
  WatchCommits(*store);
  const auto& favs = *PanelIcons::favIcons;
  store->SetInt(CountKey(), static_cast<int>(favs.size()));
  for (std::size_t i = 0; i < favs.size(); ++i) store->SetString(NameKey(static_cast<int>(i)), favs[i]);
  if (store->HasPendingChanges()) saveAwaitingCommit = true;
  if (engine::Log::Enabled(engine::LogLevel::Debug)) LogFavourites("save", favs);
}

void Prefs::LoadAllPrefs() { LoadFavIcons(); }
