// FolderBoard: icon templates and clips from a listing, the board scene, and the refresh.
#include "app/FolderBoard.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BoardLoudness.h"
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

constexpr const char* kIconTemplate = "board/FolderIcon";
// An object tree placed as the last child of "MainUI"; its references name it at that place.
constexpr const char* kTabBar = "board/TabBar";
constexpr const char* kBoardScene = "scenes/soundboard";
// Longer labels and titles are cut, with an ellipsis, to stay inside their cell or bar.
constexpr std::size_t kLabelCharacters = 16;
constexpr std::size_t kTitleCharacters = 20;

// What each icon provided on this context was opened from (its size and time), by key, so that a
// refresh opens again only what changed. A key names one file, so the stamp is all that can change.
engine::PerContext<std::unordered_map<std::string, std::optional<engine::FileStamp>>> provided;

std::string ClipPath(const std::string& key) { return "board-clips/" + key; }
std::string TemplatePath(const std::string& key) { return "Buttons/" + key; }

json* ComponentOf(json& object, std::string_view type) {
  for (auto& component : object["components"])
    if (component.value("type", "") == type) return &component;
  throw engine::ResourceError("the board's scene data has no " + std::string(type) + " component on " +
                              object.value("name", std::string("?")));
}

json& ChildOf(json& object, std::string_view name) {
  for (auto& child : object["children"])
    if (child.value("name", "") == name) return child;
  throw engine::ResourceError("the board's scene data has no object " + std::string(name) + " in " +
                              object.value("name", std::string("?")));
}

std::shared_ptr<const engine::SceneAsset> IconTemplate(const engine::SceneAsset& base, const BoardFile& file) {
  auto asset = std::make_shared<engine::SceneAsset>(base);
  json& root = asset->root;
  (*ComponentOf(root, "ButtonSoundEffect"))["audioClipToPlay"] = ClipPath(file.key);
  json& icon = ChildOf(root, "Icon");
  (*ComponentOf(icon, "Image"))["color"] = DiscColour(file.label);
  (*ComponentOf(ChildOf(icon, "Initials"), "Text"))["text"] = Initials(file.label);
  (*ComponentOf(ChildOf(root, "Label"), "Text"))["text"] = Shortened(file.label, kLabelCharacters);
  return asset;
}

// The board's tabs and icon keys, of the files whose clips could be opened.
struct BoardIcons {
  std::vector<std::string> tabs;
  std::vector<std::string> icons;
  std::vector<std::string> firstTab;
};

// Opens and provides what the resources lack for `listing`, logging what is left out.
BoardIcons ProvideIcons(const BoardListing& listing, engine::Resources& resources) {
  for (const auto& line : listing.skipped) engine::Log::Error("Board " + listing.name + ": skipped " + line);
  const auto base = resources.LoadTemplate(kIconTemplate);
  auto& stamps = *provided;
  BoardIcons out;
  for (const auto& tab : listing.tabs) {
    std::vector<std::string> keys;
    for (const auto& file : tab.files) {
      const auto stamp = engine::StampOf(file.file);
      const auto known = stamps.find(file.key);
      if (known == stamps.end() || known->second != stamp || !resources.FindClip(ClipPath(file.key))) {
        try {
          auto clip = OpenBoardClip(file, resources.sampleRate());
          auto measure = PrepareBoardClip(*clip);
          resources.ProvideClip(ClipPath(file.key), std::move(clip), std::move(measure));
        } catch (const engine::AudioClipError& e) {
          const auto name = file.file.filename().string();
          engine::Log::Error("Board " + listing.name + ": skipped " +
                             ValidUtf8(tab.name.empty() ? name : tab.name + "/" + name) + ": " + ValidUtf8(e.what()));
          continue;
        }
        resources.ProvideTemplate(TemplatePath(file.key), IconTemplate(*base, file));
        stamps.insert_or_assign(file.key, stamp);
      }
      keys.push_back(file.key);
    }
    if (keys.empty()) continue;
    if (out.tabs.empty()) out.firstTab = keys;
    out.tabs.push_back(TabKey(tab.name));
    out.icons.insert(out.icons.end(), keys.begin(), keys.end());
  }
  return out;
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

// The filter matches a folder board's icons on their whole labels, not the shortened ones drawn.
void ProvideFilterLabels(const BoardListing& listing) {
  auto& labels = *PanelIcons::filterLabels;
  labels.clear();
  for (const auto& tab : listing.tabs)
    for (const auto& file : tab.files) labels[file.key] = file.label;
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

void LoadFolderBoard(const BoardListing& listing, engine::Resources& resources) {
  const auto icons = ProvideIcons(listing, resources);
  const auto scene = BoardScene(listing, icons, resources);
  engine::Log::Info("Board " + listing.name + ": " + std::to_string(icons.icons.size()) +
                    (icons.icons.size() == 1 ? " sound in " : " sounds in ") + std::to_string(icons.tabs.size()) +
                    (icons.tabs.size() == 1 ? " tab" : " tabs"));
  if (auto* engine = engine::Service<engine::Engine>()) engine->UnloadScene();
  Prefs::keyPrefix = StorePrefixFor(listing.folder);
  // The favourites of whatever board was loaded before are not this board's.
  PanelIcons::favIcons->clear();
  ProvideFilterLabels(listing);
  engine::LoadScene(scene);
}

void RefreshFolderBoard(const BoardListing& listing) {
  auto* mainUi = engine::SceneObject::Find("MainUI");
  auto* bar = mainUi ? mainUi->transform().Find("TabBar") : nullptr;
  auto* tabs = bar ? bar->gameObject().GetComponent<BoardTabs>() : nullptr;
  auto* resources = engine::Service<engine::Resources>();
  if (!tabs || !resources) {
    engine::Log::Error("Board " + listing.name + ": no board made from a folder is running; nothing refreshed");
    return;
  }
  auto icons = ProvideIcons(listing, *resources);
  ProvideFilterLabels(listing);
  tabs->Refresh(std::move(icons.tabs), std::move(icons.icons));
}

}  // namespace board
