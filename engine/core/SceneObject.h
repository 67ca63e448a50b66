// Scene objects: a name, an active flag, a transform, ordered children and components. An object
// owns its children and its components; the engine owns root objects. Destroy detaches an object at
// once and the engine frees it after the frame's update step. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;
class RectTransform;
class SceneObject;

// The transform of a scene object: position, rotation and scale relative to its parent. The
// rotation is kept as a quaternion that is the product of the successive turns.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale{1, 1, 1};

  SceneObject& gameObject() const { return owner_; }
  Transform* parent() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // Walks a path of child names ("A/B/C"), inactive children included; null when absent.
  Transform* Find(std::string_view path) const;

  Quaternion rotation() const;
  void SetRotation(const Quaternion& world);
  // Turns about the object's own axes by Euler angles in degrees (z only is supported for now,
  // which is all a flat UI needs).
  void Rotate(Vector3 eulerDegrees);

 private:
  SceneObject& owner_;
};

using MessageArg = std::variant<std::monostate, bool, int, float, std::string>;

class SceneObject {
 public:
  // Creates an object under `parent`, or as a root of the current scene.
  static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
  // The first active object with that name in the current scene (depth first), or null.
  static SceneObject* Find(std::string_view name);

  explicit SceneObject(std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The path of names from the root, "Root/Child/Grandchild".
  std::string path() const;

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool destroyed() const { return destroyed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  // Moves the object under `newParent` as its last child (null: a root of the current scene).
  void SetParent(SceneObject* newParent);
  int SiblingIndex() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Depth first over this object and its descendants; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The object's first RectTransform, or null. The UI sets it, so that walking the hierarchy for
  // rects needs no search of the components.
  RectTransform* rectTransform() const { return rectTransform_; }

  // Calls the method registered under `method` on every component of this object that has one;
  // no receiver is an error in the log.
  void SendMessage(std::string_view method, const MessageArg& arg = {});

 private:
  friend class Engine;
  friend class Transform;
  friend class RectTransform;
  friend void Destroy(SceneObject* object);

  void SetHierarchyLive(bool live);
  void MarkDestroyed();
  void NotifyChildrenChanged();
  void NotifyParentChanged();

  std::string name_;
  bool active_ = true;
  bool destroyed_ = false;
  SceneObject* parent_ = nullptr;
  Transform transform_{*this};
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectTransform* rectTransform_ = nullptr;
};

// Detaches the object at once; it is freed after the frame's update step.
void Destroy(SceneObject* object);
// Keeps a root object (or the root of the given object) across scene loads.
void DontDestroyOnLoad(SceneObject* object);

}  // namespace engine
