// FolderBoard: icon templates and clips from a listing, the board scene, and the refresh.
#include "app/FolderBoard.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BoardGrid.h"
#include "app/BoardTabs.h"
#include "app/PanelIcons.h"
#include "app/Prefs.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Loudness.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An object tree placed as the last child of "MainUI"; its references name it at that place.
constexpr const char* kTabBar = "board/TabBar";
constexpr const char* kBoardScene = "scenes/soundboard";
// Longer titles are cut, with an ellipsis, to stay inside their bar.
constexpr std::size_t kTitleCharacters = 20;
// How long a refresh waits for the headers of the files that are new or changed, in real time:
// those that come later make their icons tappable as they come.
constexpr double kRefreshHeaderWait = 0.5;

// The pointer leads into `object` itself, so writing through it edits the scene data; it goes
// stale once the components array grows. It is never null: a missing component throws, which makes
// a template that lost a part fail by name.
json* ComponentOf(json& object, std::string_view type) {
  for (auto& component : object["components"])
    if (component.value("type", "") == type) return &component;
  throw engine::ResourceError("the board's scene data has no " + std::string(type) + " component on " +
                              object.value("name", std::string("?")));
}

// Looks at direct children only and returns the first of that name. The reference is good until
// something is added to the same children array.
json& ChildOf(json& object, std::string_view name) {
  for (auto& child : object["children"])
    if (child.value("name", "") == name) return child;
  throw engine::ResourceError("the board's scene data has no object " + std::string(name) + " in " +
                              object.value("name", std::string("?")));
}

// The board's tabs and icon keys.
struct BoardIcons {
  std::vector<std::string> tabs;
  std::vector<std::string> icons;
  // The keys of the first tab that kept an icon, for the grid to show as soon as the scene loads,
  // before any tab is pressed.
  std::vector<std::string> firstTab;
};

// Every file of the listing, and the tabs that hold one, keeping those `keep` answers true for.
BoardIcons IconsOf(const BoardListing& listing, const std::function<bool(const std::string&)>& keep = {}) {
  BoardIcons out;
  for (const auto& tab : listing.tabs) {
    std::vector<std::string> keys;
    for (const auto& file : tab.files)
      if (!keep || keep(file.key)) keys.push_back(file.key);
    if (keys.empty()) continue;
    if (out.tabs.empty()) out.firstTab = keys;
    out.tabs.push_back(TabKey(tab.name));
    out.icons.insert(out.icons.end(), keys.begin(), keys.end());
  }
  return out;
}

BoardTabs* RunningTabs() {
  auto* mainUi = engine::SceneObject::Find("MainUI");
  auto* bar = mainUi ? mainUi->transform().Find("TabBar") : nullptr;
  return bar ? bar->gameObject().GetComponent<BoardTabs>() : nullptr;
}

void LogCount(const std::string& board, const BoardTabs& tabs) {
  const auto sounds = tabs.icons.size(), count = tabs.tabs.size();
  engine::Log::Info("Board " + board + ": " + std::to_string(sounds) + (sounds == 1 ? " sound in " : " sounds in ") +
                    std::to_string(count) + (count == 1 ? " tab" : " tabs"));
}

// What the grid's header results change on the board: the files that cannot be opened leave their
// tabs (a tab left empty goes), and the count is logged once every header of the board is in.
void FollowHeaders(BoardGrid& grid, const std::string& board) {
  auto counted = std::make_shared<bool>(false);
  grid.onHeaders = [board, counted](const std::vector<std::string>& skipped, bool settled) {
    auto* tabs = RunningTabs();
    if (!tabs) return;
    if (!skipped.empty()) {
      const std::set<std::string> gone(skipped.begin(), skipped.end());
      std::vector<std::string> icons;
      for (const auto& key : tabs->icons)
        if (!gone.count(key)) icons.push_back(key);
      std::vector<std::string> kept;
      for (const auto& tab : tabs->tabs) {
        const auto before = tabs->IconsOf(tab);
        if (std::any_of(before.begin(), before.end(), [&](const std::string& key) { return !gone.count(key); }))
          kept.push_back(tab);
      }
      tabs->Refresh(std::move(kept), std::move(icons));
    }
    if (settled && !*counted) {
      *counted = true;
      LogCount(board, *tabs);
    }
  };
}

json& ObjectNamed(json& objects, std::string_view name) {
  for (auto& object : objects)
    if (object.value("name", "") == name) return object;
  throw engine::SceneFileError("the built-in scene has no object " + std::string(name));
}

// The built-in scene with the board's names, title, tab bar and empty-board text.
engine::SceneAsset BoardScene(const BoardListing& listing, const BoardIcons& icons, engine::Resources& resources) {
  const auto file = resources.Locate(kBoardScene, {".json"});
  if (!file) throw engine::ResourceError(std::string("the built-in scene ") + kBoardScene + " is missing");
  engine::SceneAsset scene = *engine::Resources::ReadJsonFile(*file);
  json& mainUi = ObjectNamed(scene.root["objects"], "MainUI");
  (*ComponentOf(mainUi, "PanelIcons"))["buttons1"] = icons.firstTab;
  mainUi["components"].push_back(
      {{"type", "BoardGrid"}, {"panel", "@MainUI"}, {"gridScroll", "@MainUI/Viewport"}, {"boardName", listing.name}});
  (*ComponentOf(ChildOf(ChildOf(mainUi, "TopBar"), "Title"), "Text"))["text"] =
      Shortened(listing.name, kTitleCharacters);

  json tabBar = *resources.LoadJson(kTabBar);
  const float barHeight = (*ComponentOf(tabBar, "RectTransform"))["sizeDelta"][1].get<float>();
  json& viewportSize = (*ComponentOf(ChildOf(mainUi, "Viewport"), "RectTransform"))["sizeDelta"];
  viewportSize[1] = viewportSize[1].get<float>() - barHeight;
  tabBar["components"].push_back({{"type", "BoardTabs"},
                                  {"boardName", listing.name},
                                  {"tabs", icons.tabs},
                                  {"icons", icons.icons},
                                  {"panel", "@MainUI"},
                                  {"tabsContent", "@MainUI/TabBar/Tabs"},
                                  {"textEmpty", "@MainUI/TextEmpty"},
                                  {"gridScroll", "@MainUI/Viewport"}});
  tabBar["components"].push_back({{"type", "BoardWatch"}, {"folder", listing.folder.string()}});
  json textEmpty = ChildOf(mainUi, "TextInfo");
  textEmpty["name"] = "TextEmpty";
  (*ComponentOf(textEmpty, "Text"))["text"] = "No sounds in " + listing.name + " yet: add audio files to the folder";
  mainUi["children"].push_back(std::move(textEmpty));
  mainUi["children"].push_back(std::move(tabBar));
  scene.file = "the board of " + ValidUtf8(listing.folder.string());
  return scene;
}

}  // namespace

std::shared_ptr<engine::AudioClip> OpenBoardClip(const BoardFile& file, int sampleRate) {
  auto clip = engine::AudioClip::Open(file.file.string(), sampleRate);
  if (clip->length() > kMaxClipSeconds)
    throw engine::AudioClipError(
        "'" + file.file.string() + "' lasts " + std::to_string(static_cast<long>(clip->length())) +
        " s; a board plays files of up to " + std::to_string(static_cast<long>(kMaxClipSeconds)) + " s");
  return clip;
}

std::string BoardClipPath(const std::string& key) { return "board-clips/" + key; }

void LoadFolderBoard(const BoardListing& listing, engine::Resources& resources) {
  for (const auto& line : listing.skipped) engine::Log::Error("Board " + listing.name + ": skipped " + line);
  const auto icons = IconsOf(listing);
  const auto scene = BoardScene(listing, icons, resources);
  if (auto* engine = engine::Service<engine::Engine>()) engine->UnloadScene();
  Prefs::keyPrefix = StorePrefixFor(listing.folder);
  // The favourites of whatever board was loaded before are not this board's.
  PanelIcons::favIcons->clear();
  engine::LoadScene(scene);
  auto* grid = RunningBoardGrid();
  auto* tabs = RunningTabs();
  if (!grid || !tabs)
    throw engine::ResourceError("the board of " + ValidUtf8(listing.folder.string()) + " has no grid");
  FollowHeaders(*grid, listing.name);
  grid->SetListing(listing);
  if (grid->pendingHeaders() == 0) grid->onHeaders({}, true);
}

void RefreshFolderBoard(const BoardListing& listing) {
  auto* tabs = RunningTabs();
  auto* grid = RunningBoardGrid();
  if (!tabs || !grid) {
    engine::Log::Error("Board " + listing.name + ": no board made from a folder is running; nothing refreshed");
    return;
  }
  for (const auto& line : listing.skipped) engine::Log::Error("Board " + listing.name + ": skipped " + line);
  grid->SetListing(listing);
  auto icons = IconsOf(listing);
  tabs->Refresh(std::move(icons.tabs), std::move(icons.icons));
  // The files that cannot be opened leave the board as their headers come in.
  grid->AwaitHeaders(kRefreshHeaderWait);
}

}  // namespace board
