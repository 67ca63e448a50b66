// The scene dump: a depth-first walk that copies what a test or a person needs to see of each object,
// written to its file whole.
#include "main/SceneDump.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/BoardGrid.h"
#include "control/BoardCommands.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace soundboard {
namespace {

// Builds a JSON tree by recursion: an object's node holds the nodes of its children, so the
// nesting follows the scene's, and DumpScene gathers the trees of both root lists. Inactive
// objects are dumped too, told apart by their flags. WriteSceneDump opens its output before it
// walks the scene, so a path that cannot be opened fails before any dumping.
nlohmann::json DumpObject(const engine::SceneObject& object) {
  nlohmann::json node;
  node["name"] = object.name();
  node["path"] = object.path();
  node["active"] = object.activeSelf();
  node["activeInHierarchy"] = object.activeInHierarchy();
  if (const auto* rect = object.GetComponent<engine::RectTransform>()) {
    const engine::Rect r = rect->worldRect();
    node["rect"] = {r.x, r.y, r.width, r.height};
  } else {
    node["rect"] = nullptr;
  }
  auto components = nlohmann::json::array();
  for (const auto& component : object.components()) components.push_back(component->TypeName());
  node["components"] = std::move(components);
  // A Text with an empty string still gives the key, with "" as its value.
  if (const auto* text = object.GetComponent<engine::Text>()) node["text"] = text->text;
  auto children = nlohmann::json::array();
  for (const auto& child : object.children()) children.push_back(DumpObject(*child));
  node["children"] = std::move(children);
  return node;
}

}  // namespace

nlohmann::json DumpScene(const engine::Engine& engine) {
  nlohmann::json scene;
  auto list = [](const std::vector<std::unique_ptr<engine::SceneObject>>& roots) {
    auto out = nlohmann::json::array();
    for (const auto& root : roots)
      if (!root->destroyed()) out.push_back(DumpObject(*root));
    return out;
  };
  scene["objects"] = list(engine.roots());
  scene["kept"] = list(engine.keptRoots());
  // A folder board makes only the rows in sight: its icons are named here, made or not.
  if (const auto* grid = board::RunningBoardGrid())
    scene["board"] = {{"icons", control::BoardIconNames()}, {"shown", grid->shownNames()}};
  return scene;
}

// Written beside the file under another name, then renamed over it: a reader (a test polling for
// the dump, say) sees no file or the whole dump, never part of one.
void WriteSceneDump(const engine::Engine& engine, const std::string& file) {
  const std::filesystem::path path(file);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path partial = path;
  partial.replace_filename("." + path.filename().string() + ".partial");
  std::ofstream out(partial);
  if (!out) throw std::runtime_error("scene dump " + file + ": cannot be written");
  out << DumpScene(engine).dump(2) << '\n';
  out.close();
  std::error_code renamed;
  if (out) std::filesystem::rename(partial, path, renamed);
  if (!out || renamed) {
    std::filesystem::remove(partial, ec);
    throw std::runtime_error("scene dump " + file + ": writing failed");
  }
}

}  // namespace soundboard
