// Two-phase loading of object trees: create and set fields, then resolve references, then hooks.
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
namespace {

// A file that nests objects as deep as the loader allows must still get through the parser.
static_assert(Resources::kMaxJsonDepth >= 2 * kMaxObjectDepth + 64);

// Lives within one load (LoadTrees), as does the file name it is given.
class FileLoadContext : public LoadContext {
 public:
  explicit FileLoadContext(const std::string& file) : file_(file) {}

  // The field's place is kept as its parts and written out only for an error: a board defers
  // thousands of fixups. Each object's path is kept once, for all the fixups of its fields.
  void Defer(std::function<void()> fixup) override {
    Deferred deferred{kNoPath, field_.type, field_.key, std::move(fixup)};
    if (field_.path) {
      if (paths_.empty() || paths_.back() != *field_.path) paths_.push_back(*field_.path);
      deferred.path = paths_.size() - 1;
    }
    deferred_.push_back(std::move(deferred));
  }

  SceneObject* ResolveObject(std::string_view reference) override {
    std::string_view path = reference;
    if (!path.empty() && path.front() == '@') path.remove_prefix(1);
    const auto slash = path.find('/');
    const auto rootName = path.substr(0, slash);
    const auto rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    auto walk = [&](SceneObject* root) -> SceneObject* {
      if (!root || root->name() != rootName) return nullptr;
      auto* t = root->transform().Find(rest);
      return t ? &t->gameObject() : nullptr;
    };
    for (auto* root : roots_)
      if (auto* found = walk(root)) return found;
    if (auto* engine = Service<Engine>()) {
      for (const auto& root : engine->roots())
        if (auto* found = walk(root.get())) return found;
      for (const auto& root : engine->keptRoots())
        if (auto* found = walk(root.get())) return found;
    }
    throw FieldError("reference \"" + std::string(reference) + "\" names no object");
  }

  void RunDeferred() {
    for (const auto& deferred : deferred_) {
      try {
        deferred.fixup();
      } catch (const std::exception& e) {
        const FieldPlace place{deferred.path == kNoPath ? nullptr : &paths_[deferred.path], deferred.type,
                               deferred.key};
        throw SceneFileError(file_ + ": " + place.Text() + ": " + e.what());
      }
    }
    deferred_.clear();
  }

  const std::string& file() const { return file_; }
  // The field being loaded, for the messages of its errors and of the work it defers. The type
  // and key texts live as long as the load (in the file's JSON or the type registry).
  struct FieldPlace {
    const std::string* path = nullptr;
    const std::string* type = nullptr;
    const std::string* key = nullptr;
    std::string Text() const {
      if (!path) return {};
      return "object '" + *path + "', component " + *type + ", field '" + *key + "'";
    }
  } field_;
  std::vector<SceneObject*> roots_;

 private:
  static constexpr std::size_t kNoPath = std::numeric_limits<std::size_t>::max();
  struct Deferred {
    std::size_t path;  // in paths_, or kNoPath for work deferred outside a field
    const std::string* type;
    const std::string* key;
    std::function<void()> fixup;
  };

  const std::string& file_;
  std::vector<std::string> paths_;
  std::vector<Deferred> deferred_;
};

[[noreturn]] void Fail(const FileLoadContext& ctx, const std::string& where, const std::string& what) {
  throw SceneFileError(ctx.file() + ": " + where + ": " + what);
}

// Loads one field's value; the texts naming where an error is are made only when there is an
// error: a board loads thousands of fields.
void LoadField(const FieldInfo& field, Component& component, const nlohmann::json& value, const std::string& path,
               const std::string& typeName, const std::string& key, FileLoadContext& ctx) {
  ctx.field_ = {&path, &typeName, &key};
  try {
    field.load(component, value, ctx);
  } catch (const SceneFileError&) {
    throw;
  } catch (const std::exception& e) {
    Fail(ctx, ctx.field_.Text(), e.what());
  }
  ctx.field_ = {};
}

void LoadComponent(const nlohmann::json& j, SceneObject& object, const std::string& path, FileLoadContext& ctx) {
  const auto where = [&path] { return "object '" + path + "'"; };
  if (!j.is_object()) Fail(ctx, where(), "a component must be a JSON object");
  auto typeIt = j.find("type");
  if (typeIt == j.end() || !typeIt->is_string()) Fail(ctx, where(), "a component needs a \"type\" text");
  const auto& typeName = typeIt->get_ref<const std::string&>();
  const auto* info = TypeRegistry::Global().Find(typeName);
  if (!info || !info->create) Fail(ctx, where(), "unknown component type \"" + typeName + "\"");
  auto* component = object.AddComponent(info->create());
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type") continue;
    const auto* field = info->FindField(key);
    if (!field) Fail(ctx, where() + ", component " + typeName, "unknown field '" + key + "'");
    LoadField(*field, *component, it.value(), path, typeName, key, ctx);
  }
}

// `depth` is the object's level, a root being 1; it bounds the recursion over children.
SceneObject* LoadObject(const nlohmann::json& j, SceneObject* parent, FileLoadContext& ctx,
                        const std::string& parentPath, int depth) {
  const auto under = [&parentPath] {
    return parentPath.empty() ? std::string("top level") : "under '" + parentPath + "'";
  };
  if (!j.is_object()) Fail(ctx, under(), "an object must be a JSON object");
  auto nameIt = j.find("name");
  if (nameIt == j.end() || !nameIt->is_string()) Fail(ctx, under(), "an object needs a \"name\" text");
  const auto& name = nameIt->get_ref<const std::string&>();
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  const auto where = [&path] { return "object '" + path + "'"; };
  if (depth > kMaxObjectDepth)
    Fail(ctx, where(), "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "name" && it.key() != "active" && it.key() != "components" && it.key() != "children")
      Fail(ctx, where(), "unknown key '" + it.key() + "'");
  auto* object = SceneObject::Create(name, parent);
  if (!parent) ctx.roots_.push_back(object);
  if (auto a = j.find("active"); a != j.end()) {
    if (!a->is_boolean()) Fail(ctx, where(), "\"active\" must be true or false");
    // Set before the creation hooks run, so an inactive object wakes only when shown.
    object->SetActive(a->get<bool>());
  }
  if (auto c = j.find("components"); c != j.end()) {
    if (!c->is_array()) Fail(ctx, where(), "\"components\" must be an array");
    for (const auto& component : *c) LoadComponent(component, *object, path, ctx);
  }
  if (auto c = j.find("children"); c != j.end()) {
    if (!c->is_array()) Fail(ctx, where(), "\"children\" must be an array");
    for (const auto& child : *c) LoadObject(child, object, ctx, path, depth + 1);
  }
  return object;
}

// Runs `build` inside one creation batch; on failure removes what was made and rethrows.
std::vector<SceneObject*> LoadTrees(const std::string& file, const std::function<void(FileLoadContext&)>& build) {
  auto* engine = Service<Engine>();
  if (!engine) throw SceneFileError(file + ": no engine is running");
  FileLoadContext ctx(file);
  engine->BeginCreation();
  try {
    build(ctx);
    ctx.RunDeferred();
  } catch (...) {
    for (auto* root : ctx.roots_) Destroy(root);
    engine->EndCreation();
    throw;
  }
  engine->EndCreation();
  return ctx.roots_;
}

class FileSaveContext : public SaveContext {
 public:
  explicit FileSaveContext(const SceneObject& root) : root_(root) {}
  std::string ReferenceTo(const SceneObject* object) override {
    std::vector<const std::string*> below;  // names under the root, innermost first
    for (const SceneObject* o = object; o; o = o->parent()) {
      if (o == &root_) {
        std::string reference = "@" + root_.name();
        for (auto it = below.rbegin(); it != below.rend(); ++it) reference += "/" + **it;
        return reference;
      }
      below.push_back(&o->name());
    }
    return "@" + object->path();
  }

 private:
  const SceneObject& root_;
};

// `depth` as in LoadObject: a tree the loader would refuse is not written.
nlohmann::json SaveTree(const SceneObject& object, FileSaveContext& ctx, int depth) {
  if (depth > kMaxObjectDepth) {
    throw SceneFileError("object '" + object.path() + "' cannot be saved: objects nest deeper than " +
                         std::to_string(kMaxObjectDepth) + " levels");
  }
  nlohmann::json out;
  out["name"] = object.name();
  if (!object.activeSelf()) out["active"] = false;
  auto components = nlohmann::json::array();
  for (const auto& c : object.components()) {
    const auto* info = TypeRegistry::Global().Of(*c);
    if (!info) continue;
    nlohmann::json jc;
    jc["type"] = info->name;
    for (const auto& f : info->fields) jc[f.name] = f.save(*c, ctx);
    components.push_back(std::move(jc));
  }
  if (!components.empty()) out["components"] = std::move(components);
  auto children = nlohmann::json::array();
  for (const auto& child : object.children()) children.push_back(SaveTree(*child, ctx, depth + 1));
  if (!children.empty()) out["children"] = std::move(children);
  return out;
}

// A template checked once, with its types and fields looked up, so that each copy only makes the
// objects and loads the values, in the order LoadObject does. A template that does not check out
// is loaded by LoadObject, which reports what is wrong.
struct CompiledField {
  std::size_t index;  // in the type's fields
  const std::string* key;
  const nlohmann::json* value;
  // The value read once, for a field held by value whose value reads without error; other
  // fields load their value in each copy, errors included.
  FieldSetter preset;
};
struct CompiledComponent {
  const TypeInfo* info;
  const std::string* typeName;
  std::vector<CompiledField> fields;
};
struct CompiledObject {
  const std::string* name;
  const nlohmann::json* active = nullptr;
  std::vector<CompiledComponent> components;
  std::vector<CompiledObject> children;
};

bool CompileComponent(const nlohmann::json& j, CompiledComponent& out) {
  if (!j.is_object()) return false;
  auto typeIt = j.find("type");
  if (typeIt == j.end() || !typeIt->is_string()) return false;
  out.typeName = &typeIt->get_ref<const std::string&>();
  out.info = TypeRegistry::Global().Find(*out.typeName);
  if (!out.info || !out.info->create) return false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "type") continue;
    const auto* field = out.info->FindField(it.key());
    if (!field) return false;
    FieldSetter preset;
    if (field->parse) {
      try {
        preset = field->parse(it.value());
      } catch (const std::exception&) {
        // Left to each copy, which fails on it as a file load does.
      }
    }
    out.fields.push_back(
        {static_cast<std::size_t>(field - out.info->fields.data()), &it.key(), &it.value(), std::move(preset)});
  }
  return true;
}

// Iterative, like every walk of a file that may nest deep: a too deep template does not compile.
bool Compile(const nlohmann::json& root, CompiledObject& out) {
  std::vector<std::pair<const nlohmann::json*, CompiledObject*>> pending{{&root, &out}};
  std::vector<int> depths{1};
  while (!pending.empty()) {
    auto [j, c] = pending.back();
    const int depth = depths.back();
    pending.pop_back();
    depths.pop_back();
    if (!j->is_object() || depth > kMaxObjectDepth) return false;
    auto nameIt = j->find("name");
    if (nameIt == j->end() || !nameIt->is_string()) return false;
    c->name = &nameIt->get_ref<const std::string&>();
    for (auto it = j->begin(); it != j->end(); ++it)
      if (it.key() != "name" && it.key() != "active" && it.key() != "components" && it.key() != "children")
        return false;
    if (auto a = j->find("active"); a != j->end()) {
      if (!a->is_boolean()) return false;
      c->active = &*a;
    }
    if (auto list = j->find("components"); list != j->end()) {
      if (!list->is_array()) return false;
      c->components.resize(list->size());
      for (std::size_t i = 0; i < list->size(); ++i)
        if (!CompileComponent((*list)[i], c->components[i])) return false;
    }
    if (auto list = j->find("children"); list != j->end()) {
      if (!list->is_array()) return false;
      c->children.resize(list->size());
      for (std::size_t i = 0; i < list->size(); ++i) {
        pending.emplace_back(&(*list)[i], &c->children[i]);
        depths.push_back(depth + 1);
      }
    }
  }
  return true;
}

SceneObject* Build(const CompiledObject& c, SceneObject* parent, FileLoadContext& ctx, const std::string& parentPath) {
  const std::string path = parentPath.empty() ? *c.name : parentPath + "/" + *c.name;
  auto* object = SceneObject::Create(*c.name, parent);
  if (!parent) ctx.roots_.push_back(object);
  // Set before the creation hooks run, so an inactive object wakes only when shown.
  if (c.active) object->SetActive(c.active->get<bool>());
  for (const auto& component : c.components) {
    auto* made = object->AddComponent(component.info->create());
    for (const auto& f : component.fields) {
      if (f.preset) f.preset(*made);
      else LoadField(component.info->fields[f.index], *made, *f.value, path, *component.typeName, *f.key, ctx);
    }
  }
  for (const auto& child : c.children) Build(child, object, ctx, path);
  return object;
}

// The compiled templates of the current context, by the asset they were compiled from (kept
// alive by the resources, and checked to be the same asset still).
struct CompiledTemplate {
  std::weak_ptr<const SceneAsset> asset;
  CompiledObject root;
};
const PerContext<std::map<const SceneAsset*, CompiledTemplate>> gCompiled;

const CompiledObject* CompiledFor(const std::shared_ptr<const SceneAsset>& asset) {
  auto& cache = gCompiled.get();
  if (auto it = cache.find(asset.get()); it != cache.end()) {
    if (it->second.asset.lock() == asset) return &it->second.root;
    cache.erase(it);
  }
  CompiledTemplate compiled{asset, {}};
  if (!Compile(asset->root, compiled.root)) return nullptr;
  return &cache.emplace(asset.get(), std::move(compiled)).first->second.root;
}

// A type's fields in the order a saved component of the type lists them: by name, the order in
// which a JSON object keeps its keys. A copy sets them in this order, as loading the saved form
// does. Not `oneToOne` when the saved form does not hold each field under its own name (two fields
// of one name, or one named "type"): a copy of such a type goes through the saved form itself.
struct SavedOrder {
  std::size_t fields = std::numeric_limits<std::size_t>::max();  // the count it is for; types gain fields
  bool oneToOne = false;
  std::vector<std::size_t> order;
};

const SavedOrder& SavedOrderOf(const TypeInfo& info) {
  // Worked out from the registry, which outlives every context.
  static std::map<const TypeInfo*, SavedOrder> cache;
  auto& entry = cache[&info];
  if (entry.fields == info.fields.size()) return entry;
  entry.fields = info.fields.size();
  entry.order.resize(info.fields.size());
  for (std::size_t i = 0; i < entry.order.size(); ++i) entry.order[i] = i;
  const auto& fields = info.fields;
  std::sort(entry.order.begin(), entry.order.end(),
            [&fields](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
  entry.oneToOne = true;
  for (std::size_t i = 0; i < entry.order.size(); ++i) {
    const auto& name = fields[entry.order[i]].name;
    if (name == "type" || (i > 0 && name == fields[entry.order[i - 1]].name)) entry.oneToOne = false;
  }
  return entry;
}

// Whether a tree can be copied object by object and field by field: it nests no deeper than a
// file may, and each of its registered components can be made and saves each field under its own
// name. Any other tree is copied through its saved form, which reports what is wrong with it.
bool CopiesFieldByField(const SceneObject& root) {
  std::vector<std::pair<const SceneObject*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [object, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxObjectDepth) return false;
    for (const auto& c : object->components()) {
      const auto* info = TypeRegistry::Global().Of(*c);
      if (info && (!info->create || !SavedOrderOf(*info).oneToOne)) return false;
    }
    for (const auto& child : object->children()) pending.emplace_back(child.get(), depth + 1);
  }
  return true;
}

// Makes the copy of `original` that loading its saved form (SaveTree) would make, without writing
// that form: the same objects, names and active flags in the same order, each registered component
// made again with its fields set in the saved form's order, a field held by value assigned and any
// other saved and loaded on its own (so that hooks, references and errors are those of the saved
// form). The tree passed CopiesFieldByField, so this recursion is as bounded as SaveTree's.
SceneObject* CopyObject(const SceneObject& original, SceneObject* parent, FileLoadContext& ctx, FileSaveContext& save,
                        const std::string& parentPath) {
  const std::string path = parentPath.empty() ? original.name() : parentPath + "/" + original.name();
  auto* object = SceneObject::Create(original.name(), parent);
  if (!parent) ctx.roots_.push_back(object);
  // Set before the creation hooks run, so an inactive object wakes only when shown.
  if (!original.activeSelf()) object->SetActive(false);
  for (const auto& from : original.components()) {
    const auto* info = TypeRegistry::Global().Of(*from);
    if (!info) continue;
    auto* made = object->AddComponent(info->create());
    for (const std::size_t i : SavedOrderOf(*info).order) {
      const auto& field = info->fields[i];
      if (field.copy) field.copy(*from, *made);
      else LoadField(field, *made, field.save(*from, save), path, info->name, field.name, ctx);
    }
  }
  for (const auto& child : original.children()) CopyObject(*child, object, ctx, save, path);
  return object;
}

}  // namespace

std::vector<SceneObject*> LoadScene(const SceneAsset& asset) {
  return LoadTrees(asset.file, [&](FileLoadContext& ctx) {
    auto objects = asset.root.find("objects");
    if (!asset.root.is_object() || objects == asset.root.end() || !objects->is_array())
      Fail(ctx, "top level", "a scene file needs an \"objects\" array");
    for (const auto& object : *objects) LoadObject(object, nullptr, ctx, "", 1);
  });
}

std::vector<SceneObject*> LoadSceneFile(const std::string& file) {
  std::shared_ptr<SceneAsset> asset;
  try {
    asset = Resources::ReadJsonFile(file);
  } catch (const ResourceError& e) {
    throw SceneFileError(e.what());
  }
  return LoadScene(*asset);
}

SceneObject* Instantiate(const SceneAsset& asset, SceneObject* parent) {
  SceneObject* made = nullptr;
  LoadTrees(asset.file, [&](FileLoadContext& ctx) {
    made = LoadObject(asset.root, nullptr, ctx, "", 1);
    if (parent) made->SetParent(parent);
  });
  return made;
}

SceneObject* InstantiateResource(std::string_view path, SceneObject* parent) {
  auto* resources = Service<Resources>();
  if (!resources) throw ResourceError("no resources are loaded");
  const auto asset = resources->LoadTemplate(path);
  const auto* compiled = CompiledFor(asset);
  if (!compiled) return Instantiate(*asset, parent);
  SceneObject* made = nullptr;
  LoadTrees(asset->file, [&](FileLoadContext& ctx) {
    made = Build(*compiled, nullptr, ctx, "");
    if (parent) made->SetParent(parent);
  });
  return made;
}

nlohmann::json SaveObject(const SceneObject& object) {
  FileSaveContext ctx(object);
  return SaveTree(object, ctx, 1);
}

SceneAsset Snapshot(const SceneObject& object) { return {"copy of '" + object.path() + "'", SaveObject(object)}; }

SceneObject* Instantiate(const SceneObject& original, SceneObject* parent) {
  if (!CopiesFieldByField(original)) return Instantiate(Snapshot(original), parent);
  FileSaveContext save(original);
  SceneObject* made = nullptr;
  LoadTrees("copy of '" + original.path() + "'", [&](FileLoadContext& ctx) {
    made = CopyObject(original, nullptr, ctx, save, "");
    if (parent) made->SetParent(parent);
  });
  return made;
}

}  // namespace engine
