// Feeds arbitrary files to the scene and template loader, with every type of the engine and the
// app registered, on a headless runtime. A file is read and loaded, as a scene and as a template,
// or refused with a ResourceError or SceneFileError, and nothing of a refused load stays in the
// scene; a tree that loaded saves, and its saved form loads again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneLoader.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct World {
  fuzz::Scratch scratch{"scene"};
  std::unique_ptr<engine::Runtime> runtime;
  World() {
    engine::Log::SetLevel(engine::LogLevel::Off);
    RegisterAppTypes();
    runtime = std::make_unique<engine::Runtime>();
  }
};

std::vector<engine::SceneObject*> Roots(engine::Runtime& runtime) {
  std::vector<engine::SceneObject*> roots;
  for (const auto* list : {&runtime.engine().roots(), &runtime.engine().keptRoots()})
    for (const auto& root : *list) roots.push_back(root.get());
  return roots;
}

// Destroys every root that was not there `before` (the loaded ones and those their components
// made) and frees them.
void DestroyNew(const std::vector<engine::SceneObject*>& before, engine::Runtime& runtime) {
  for (auto* root : Roots(runtime))
    if (std::find(before.begin(), before.end(), root) == before.end()) engine::Destroy(root);
  runtime.RunFrame();
}

// The saved form of a loaded tree loads again, as a template.
void Reload(const engine::SceneObject& root, engine::Runtime& runtime) {
  const engine::SceneAsset saved{"saved.json", engine::SaveObject(root)};
  const auto before = Roots(runtime);
  try {
    fuzz::Check(engine::Instantiate(saved) != nullptr);
  } catch (const engine::SceneFileError&) {
    fuzz::Check(false);
  }
  DestroyNew(before, runtime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  auto& runtime = *world.runtime;
  const auto file = world.scratch.Write("scene.json", {reinterpret_cast<const char*>(data), size});
  std::shared_ptr<engine::SceneAsset> asset;
  try {
    asset = engine::Resources::ReadJsonFile(file);
  } catch (const engine::ResourceError&) {
    return 0;
  }

  const auto before = Roots(runtime);
  try {
    for (auto* root : engine::LoadScene(*asset)) Reload(*root, runtime);
  } catch (const engine::SceneFileError&) {
    fuzz::Check(Roots(runtime) == before);
  }
  DestroyNew(before, runtime);

  try {
    Reload(*engine::Instantiate(*asset), runtime);
  } catch (const engine::SceneFileError&) {
    fuzz::Check(Roots(runtime) == before);
  }
  DestroyNew(before, runtime);
  return 0;
}
