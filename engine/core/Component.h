// Base of every component. The engine calls the hooks: Awake at creation (once the object is
// active), OnEnable/OnDisable as the component becomes live or stops being live, Start before its
// first Update, Update every frame while live, OnDestroy when the object is freed.
// A component belongs to exactly one SceneObject, which owns it. Main thread only.
#pragma once

#include <string>

#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject* gameObject() const { return owner_; }
  Transform& transform() const;

  // True while the component's hooks run: its object is active in the hierarchy and, for a
  // Behaviour, it is enabled.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;

  // Starts a routine owned by this component; its body runs at once until its first wait.
  // Starting a routine on an inactive object is an error in the log and does nothing.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // The registered type name (reflection), or the C++ type name when unregistered.
  std::string TypeName() const;

  virtual bool enabledSelf() const { return true; }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}

  // Notices of the hierarchy for engine components that keep something computed from it (the UI's
  // rects and layout). They run at once, whether or not the object is active, and must not throw:
  // OnAttach when the component has just been added (before its fields are set or any hook runs),
  // OnParentChanged on every component of an object that moved under another parent and of its
  // descendants, OnChildrenChanged when the object gained or lost a child.
  virtual void OnAttach() {}
  virtual void OnParentChanged() {}
  virtual void OnChildrenChanged() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Behaviour;

  SceneObject* owner_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;
  bool destroyed_ = false;
  bool pendingCreation_ = false;
  std::size_t slot_ = 0;  // index in the engine's creation-ordered list
};

// A component with an enabled flag: a disabled behaviour is not live and gets no Update.
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool enabledSelf() const override { return enabled_; }

 private:
  bool enabled_ = true;
};

}  // namespace engine

#include "engine/core/SceneObject.h"

template <class T>
T* engine::Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}
