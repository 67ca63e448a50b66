// Scene objects and transforms: hierarchy, activation and lookup.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

Engine& RequireEngine() {
  auto* engine = Engine::current();
  if (!engine) throw std::logic_error("no engine is running");
  return *engine;
}

SceneObject* FindIn(const std::vector<std::unique_ptr<SceneObject>>& list, std::string_view name) {
  for (const auto& object : list) {
    if (!object->activeSelf()) continue;
    if (object->name() == name) return object.get();
    if (auto* found = FindIn(object->children(), name)) return found;
  }
  return nullptr;
}

Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace

// ---- Transform -------------------------------------------------------------------------------

Transform* Transform::parent() const {
  return owner_.parent() ? &owner_.parent()->transform() : nullptr;
}

int Transform::childCount() const { return static_cast<int>(owner_.children().size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_.children()[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view path) const {
  const SceneObject* current = &owner_;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    for (const auto& child : current->children())
      if (child->name() == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(&current->transform());
}

Quaternion Transform::rotation() const {
  const auto* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
  const auto* p = parent();
  localRotation = p ? Conjugate(p->rotation()) * world : world;
}

void Transform::Rotate(Vector3 eulerDegrees) {
  localRotation = localRotation * Quaternion::AngleZ(eulerDegrees.z);
}

// ---- SceneObject -----------------------------------------------------------------------------

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  auto& engine = RequireEngine();
  auto object = std::make_unique<SceneObject>(std::move(name));
  auto* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(object));
  } else {
    engine.roots_.push_back(std::move(object));
  }
  return raw;
}

SceneObject* SceneObject::Find(std::string_view name) {
  auto* engine = Engine::current();
  if (!engine) return nullptr;
  if (auto* found = FindIn(engine->roots(), name)) return found;
  return FindIn(engine->keptRoots(), name);
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return !destroyed_;
}

void SceneObject::SetActive(bool active) {
  if (active == active_) return;
  const bool wasLive = activeInHierarchy();
  active_ = active;
  const bool nowLive = activeInHierarchy();
  if (wasLive != nowLive) SetHierarchyLive(nowLive);
}

void SceneObject::SetHierarchyLive(bool live) {
  auto* engine = Engine::current();
  if (!engine) return;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    auto* c = components_[i].get();
    engine->ComponentBecameLive(c, live && c->enabledSelf());
  }
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->active_) children_[i]->SetHierarchyLive(live);
}

void SceneObject::SetParent(SceneObject* newParent) {
  for (auto* p = newParent; p; p = p->parent_)
    if (p == this) throw std::logic_error("cannot make '" + path() + "' a child of its own descendant");
  auto& engine = RequireEngine();
  auto& from = parent_ ? parent_->children_
                       : (std::find_if(engine.keptRoots_.begin(), engine.keptRoots_.end(),
                                       [this](auto& o) { return o.get() == this; }) != engine.keptRoots_.end()
                              ? engine.keptRoots_
                              : engine.roots_);
  auto it = std::find_if(from.begin(), from.end(), [this](auto& o) { return o.get() == this; });
  if (it == from.end()) throw std::logic_error("'" + path() + "' is not attached to the scene");
  const bool wasLive = activeInHierarchy();
  auto self = std::move(*it);
  from.erase(it);
  parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(self));
  else
    engine.roots_.push_back(std::move(self));
  const bool nowLive = activeInHierarchy();
  if (wasLive != nowLive) SetHierarchyLive(nowLive);
}

int SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  auto* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  if (auto* engine = Engine::current()) engine->RegisterComponent(raw);
  return raw;
}

void SceneObject::MarkDestroyed() {
  destroyed_ = true;
  auto* engine = Engine::current();
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    if (engine) engine->ComponentDestroyed(c.get());
  }
  for (auto& child : children_) child->MarkDestroyed();
}

void Destroy(SceneObject* object) {
  if (!object || object->destroyed()) return;
  auto& engine = RequireEngine();
  if (object->activeInHierarchy()) object->SetHierarchyLive(false);
  object->MarkDestroyed();
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [object](auto& o) { return o.get() == object; });
    if (it == list.end()) return false;
    auto owned = std::move(*it);
    list.erase(it);
    engine.ObjectDestroyed(std::move(owned));
    return true;
  };
  if (object->parent_) {
    take(object->parent_->children_);
  } else if (!take(engine.roots_)) {
    take(engine.keptRoots_);
  }
}

void DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  auto& engine = RequireEngine();
  while (object->parent()) object = object->parent();
  auto it = std::find_if(engine.roots_.begin(), engine.roots_.end(),
                         [object](auto& o) { return o.get() == object; });
  if (it == engine.roots_.end()) return;  // already kept
  engine.keptRoots_.push_back(std::move(*it));
  engine.roots_.erase(it);
}

// ---- Messages and type names: answered by the installed type registry ------------------------

void SceneObject::SendMessage(std::string_view method, const MessageArg& arg) {
  const auto* types = ComponentTypes::Installed();
  bool received = false;
  // Receivers may change the object's components; walk a snapshot.
  std::vector<Component*> receivers;
  for (const auto& c : components_) receivers.push_back(c.get());
  for (auto* c : receivers) {
    if (!types || !types->HasMethod(*c, method)) continue;
    received = true;
    Engine::Guard("SendMessage", [&] { types->Invoke(*c, method, arg); });
  }
  if (!received)
    Log::Error("SendMessage " + std::string(method) + " has no receiver on '" + path() + "'");
}

std::string Component::TypeName() const {
  const auto* types = ComponentTypes::Installed();
  const auto* name = types ? types->NameOf(*this) : nullptr;
  return name ? *name : typeid(*this).name();
}

// ---- Component -------------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }

RoutineId Component::StartRoutine(Routine routine) {
  auto& engine = RequireEngine();
  return engine.StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (auto* engine = Engine::current()) engine->StopRoutine(this, id);
}

void Component::StopAllRoutines() {
  if (auto* engine = Engine::current()) engine->CancelRoutines(this);
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  auto* engine = Engine::current();
  if (engine && gameObject() && gameObject()->activeInHierarchy())
    engine->ComponentBecameLive(this, enabled);
}

}  // namespace engine
