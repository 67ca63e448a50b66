// Scene objects and transforms: hierarchy, activation and lookup.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Ownership of an object sits in one list at a time, its parent's children or one of the engine's
// two root lists, and creating, moving, keeping and destroying pass the unique_ptr between them.
// SetActive, SetParent and Destroy work out whether the object's live state changes and let
// SetHierarchyLive report it to the engine, component by component. Calls that need the engine's
// lists throw without an engine through RequireEngine; lookups and notifications quietly do
// without it.
Engine& RequireEngine() {
  auto* engine = Service<Engine>();
  if (!engine) throw std::logic_error("no engine is running");
  return *engine;
}

using ObjectList = std::vector<std::unique_ptr<SceneObject>>;

// Depth first in child order, skipping inactive subtrees. The walks of this file keep their place
// on a stack of their own: trees made in code may be deeper than the call stack.
SceneObject* FindIn(const ObjectList& list, std::string_view name) {
  std::vector<std::pair<const ObjectList*, std::size_t>> stack{{&list, 0}};
  while (!stack.empty()) {
    auto& [objects, next] = stack.back();
    if (next == objects->size()) {
      stack.pop_back();
      continue;
    }
    // The position advances before a child list is pushed, because the push may reallocate the
    // stack and leave `objects` and `next` dangling.
    SceneObject* object = (*objects)[next++].get();
    if (!object->activeSelf()) continue;
    if (object->name() == name) return object;
    if (!object->children().empty()) stack.emplace_back(&object->children(), 0);
  }
  return nullptr;
}

// This equals the inverse just for unit quaternions, which SetRotation relies on.
Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace

// ---- Transform -------------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_.parent() ? &owner_.parent()->transform() : nullptr; }

int Transform::childCount() const { return static_cast<int>(owner_.children().size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_.children()[static_cast<std::size_t>(index)]->transform();
}

// An empty path gives this transform, and empty parts are skipped, so "A//B" finds the same as
// "A/B". The first child with a matching name is followed with no going back: if two children are
// called "A", the second is not tried.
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
  Quaternion world = localRotation;
  // Each parent goes on the left, since the right-hand factor is the turn applied first.
  for (const auto* p = parent(); p; p = p->parent()) world = p->localRotation * world;
  return world;
}

void Transform::SetRotation(const Quaternion& world) {
  const auto* p = parent();
  // Removes the parent's turn so that rotation() gives `world` back: under a parent turned by 30
  // degrees, a world turn of 90 is stored as 60.
  localRotation = p ? Conjugate(p->rotation()) * world : world;
}

void Transform::Rotate(Vector3 eulerDegrees) { localRotation = localRotation * Quaternion::AngleZ(eulerDegrees.z); }

// ---- SceneObject -----------------------------------------------------------------------------

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  auto& engine = RequireEngine();
  auto object = std::make_unique<SceneObject>(std::move(name));
  auto* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(object));
    parent->NotifyChildrenChanged();
  } else {
    engine.roots_.push_back(std::move(object));
  }
  return raw;
}

SceneObject* SceneObject::Find(std::string_view name) {
  auto* engine = Service<Engine>();
  if (!engine) return nullptr;
  // Objects of the current scene win over kept ones with the same name.
  if (auto* found = FindIn(engine->roots(), name)) return found;
  return FindIn(engine->keptRoots(), name);
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // The order of a recursive teardown (an object's components, then its children in order, each
  // with its own subtree), with the descendants freed only once empty, so no destructor recurses.
  components_.clear();
  if (children_.empty()) return;
  std::vector<std::pair<SceneObject*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [object, next] = stack.back();
    if (next == object->children_.size()) {
      // Each child's own list was emptied when its stack entry finished, so the destructors run
      // here find no children and return early.
      object->children_.clear();
      stack.pop_back();
      continue;
    }
    SceneObject* child = object->children_[next++].get();
    child->components_.clear();
    stack.emplace_back(child, 0);
  }
}

// Sizes the string once, filled with slashes, then writes names from the back. For "Root/Child"
// the length is 5 + 6 - 1 = 10: Child goes to 5, the slash at 4 is stepped over, and Root goes to
// 0.
std::string SceneObject::path() const {
  std::size_t length = 0;
  for (const SceneObject* o = this; o; o = o->parent_) length += o->name_.size() + 1;
  std::string out(length - 1, '/');
  std::size_t end = out.size();
  for (const SceneObject* o = this; o; o = o->parent_) {
    end -= o->name_.size();
    std::copy(o->name_.begin(), o->name_.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
    if (end > 0) --end;  // keeps the slash before the name
  }
  return out;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  // The object's own flag is enough, because MarkDestroyed sets it on the whole subtree.
  return !destroyed_;
}

void SceneObject::SetActive(bool active) {
  if (active == active_) return;
  const bool wasLive = activeInHierarchy();
  active_ = active;
  const bool nowLive = activeInHierarchy();
  // Under an inactive parent both values are false, so the flag changes and no component is told.
  if (wasLive != nowLive) SetHierarchyLive(nowLive);
}

// The starting object's own active flag is not checked, since SetActive(false) has already cleared
// it and its components must still be told.
void SceneObject::SetHierarchyLive(bool live) {
  auto* engine = Service<Engine>();
  if (!engine) return;
  // Components before children, depth first over the active subtree. Sizes are read afresh at
  // every step, since the hooks run here may add components and children.
  auto notify = [&](SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
      auto* c = object.components_[i].get();
      engine->ComponentBecameLive(c, live && c->enabledSelf());
    }
  };
  notify(*this);
  if (children_.empty()) return;
  std::vector<std::pair<SceneObject*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [object, next] = stack.back();
    // The hooks may also remove children, which can leave the position beyond the end of the list.
    if (next >= object->children_.size()) {
      stack.pop_back();
      continue;
    }
    SceneObject* child = object->children_[next++].get();
    if (!child->active_) continue;
    notify(*child);
    stack.emplace_back(child, 0);
  }
}

void SceneObject::SetParent(SceneObject* newParent) {
  // Starting at the new parent itself also rejects making an object its own parent. The check
  // comes before any change, so a throw leaves the hierarchy as it was.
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
  // Ownership must leave the slot before the erase, which would otherwise delete this object.
  auto self = std::move(*it);
  from.erase(it);
  auto* oldParent = parent_;
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(std::move(self));
  else engine.roots_.push_back(std::move(self));
  if (oldParent) oldParent->NotifyChildrenChanged();
  if (newParent) newParent->NotifyChildrenChanged();
  // The hooks for the new place in the tree run before the live state is reported, so components
  // going live have already heard of their new parent.
  NotifyParentChanged();
  const bool nowLive = activeInHierarchy();
  if (wasLive != nowLive) SetHierarchyLive(nowLive);
}

// A root answers 0 whatever its place in the engine's list. -1 means that parent_ is set but the
// parent no longer holds the object, as after Destroy.
int SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The component must not be null. Its owner is set and it is in the list before OnAttach, so that
// hook can reach the object and find the component there; the engine hears of it last.
Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  auto* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  raw->OnAttach();
  if (auto* engine = Service<Engine>()) engine->RegisterComponent(raw);
  return raw;
}

void SceneObject::NotifyChildrenChanged() {
  // Walked by index because a hook may add a component and reallocate the list.
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->OnChildrenChanged();
}

void SceneObject::NotifyParentChanged() {
  // Reaches inactive descendants too. The stack takes the last child first, so siblings are told
  // in reverse order.
  std::vector<SceneObject*> pending{this};
  while (!pending.empty()) {
    SceneObject* object = pending.back();
    pending.pop_back();
    for (std::size_t i = 0; i < object->components_.size(); ++i) object->components_[i]->OnParentChanged();
    for (const auto& child : object->children_) pending.push_back(child.get());
  }
}

void SceneObject::MarkDestroyed() {
  auto* engine = Service<Engine>();
  std::vector<SceneObject*> pending{this};  // depth first, in child order
  while (!pending.empty()) {
    SceneObject* object = pending.back();
    pending.pop_back();
    object->destroyed_ = true;
    for (auto& c : object->components_) {
      // A component already marked is skipped, so the engine is told of its destruction once.
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      if (engine) engine->ComponentDestroyed(c.get());
    }
    // Pushed in reverse so that the first child is popped first.
    for (auto it = object->children_.rbegin(); it != object->children_.rend(); ++it) pending.push_back(it->get());
  }
}

void Destroy(SceneObject* object) {
  if (!object || object->destroyed()) return;
  auto& engine = RequireEngine();
  // Must come before MarkDestroyed, after which activeInHierarchy is false and the components
  // would not be told that they stopped being live. They hear it while the object is still
  // attached.
  if (object->activeInHierarchy()) object->SetHierarchyLive(false);
  object->MarkDestroyed();
  // Searched from the end: a list is usually cleared from its last child back.
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto found = std::find_if(list.rbegin(), list.rend(), [object](auto& o) { return o.get() == object; });
    if (found == list.rend()) return false;
    // The base of a reverse iterator lies one past its element: found at index 2, its base is 3,
    // and stepping on once gives 2.
    auto it = std::next(found).base();
    auto owned = std::move(*it);
    list.erase(it);
    engine.ObjectDestroyed(std::move(owned));
    return true;
  };
  if (object->parent_) {
    // The object is read again after being handed to the engine, so ObjectDestroyed must keep it
    // alive beyond its own return.
    if (take(object->parent_->children_)) object->parent_->NotifyChildrenChanged();
  } else if (!take(engine.roots_)) {
    take(engine.keptRoots_);
  }
}

void DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  auto& engine = RequireEngine();
  while (object->parent()) object = object->parent();
  // `object` is the topmost ancestor by now, since the root lists hold nothing else; its whole
  // subtree is kept with it.
  auto it = std::find_if(engine.roots_.begin(), engine.roots_.end(), [object](auto& o) { return o.get() == object; });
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
    // With no registry installed, no component counts as a receiver and the error below is logged.
    if (!types || !types->HasMethod(*c, method)) continue;
    received = true;
    Engine::Guard("SendMessage", [&] { types->Invoke(*c, method, arg); });
  }
  if (!received) Log::Error("SendMessage " + std::string(method) + " has no receiver on '" + path() + "'");
}

std::string Component::TypeName() const {
  const auto* types = ComponentTypes::Installed();
  const auto* name = types ? types->NameOf(*this) : nullptr;
  return name ? *name : typeid(*this).name();
}

// ---- Component -------------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }

// Throws without an engine, and the routine passed in is then destroyed with its coroutine; the
// two stop calls below do nothing in that case.
RoutineId Component::StartRoutine(Routine routine) {
  auto& engine = RequireEngine();
  return engine.StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (auto* engine = Service<Engine>()) engine->StopRoutine(this, id);
}

void Component::StopAllRoutines() {
  if (auto* engine = Service<Engine>()) engine->CancelRoutines(this);
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  auto* engine = Service<Engine>();
  // While the object is missing or inactive, just the flag is stored; SetHierarchyLive reads it
  // when the object goes live.
  if (engine && gameObject() && gameObject()->activeInHierarchy()) engine->ComponentBecameLive(this, enabled);
}

}  // namespace engine
