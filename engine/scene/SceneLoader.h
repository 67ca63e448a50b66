// Scene and template files: JSON object trees with components and field values. Loading creates
// every object and sets every field first, resolves references, then runs Awake and OnEnable on
// all components in file order. A bad file is a SceneFileError naming the file, the object path
// and the field; nothing of a failed load stays in the scene. Objects nest at most
// kMaxObjectDepth levels, in files and in saved trees. Main thread only.
//
// Object: { "name": "A", "active": true, "components": [ { "type": "T", "field": value } ],
//           "children": [ ... ] }
// Scene file: { "objects": [ object, ... ] }; a template file is one object.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"

namespace engine {

class SceneObject;

class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Levels of objects a file may nest (a root is level 1). No real scene comes near; the limit
// bounds every walk of a loaded tree. Deeper files are a SceneFileError.
inline constexpr int kMaxObjectDepth = 256;

// Loads the objects of a scene file as roots of the current scene.
std::vector<SceneObject*> LoadSceneFile(const std::string& file);
std::vector<SceneObject*> LoadScene(const SceneAsset& asset);

// Creates a copy of a template under `parent` (null: a root), as its last child.
SceneObject* Instantiate(const SceneAsset& asset, SceneObject* parent = nullptr);
// Loads the template at a resource path and instantiates it (Service<Resources>()).
SceneObject* InstantiateResource(std::string_view path, SceneObject* parent = nullptr);

// Saves an object tree in the same format, calling each field's before-save hook. References
// to objects inside the tree are written relative to its root, so that instantiating the saved
// tree makes a copy whose references point into the copy.
nlohmann::json SaveObject(const SceneObject& object);
// A template made from a live object tree (for copies of scene objects).
SceneAsset Snapshot(const SceneObject& object);
// Copies a live object tree under `parent` as its last child: the copy that loading its saved
// form would make (references inside the tree point into the copy, errors name "copy of
// '<path>'"), made field by field without writing that form where the tree allows.
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);

}  // namespace engine
