// The layout box of a UI object: anchors in its parent's rect, a pivot, a position and a size
// delta, giving a rect in layout units (origin top-left of the screen, y down). Rects are cached:
// every write to a field goes through RectVector, which tells the RectTransform, and a change to
// any field, to the hierarchy or to the screen drops every cached rect at once (one counter), so a
// rect is right as soon as anything it depends on changes; a rect is then computed once from its
// parent's cached one. A write also marks the layout the field moves (LayoutPass) and drops the
// cached subtree bounds above it. The object's Transform rotation and scale affect drawing only.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {

class LayoutGroup;
class RectTransform;

// What a field can move when it changes: the rect's place only, or its size as well.
enum class RectChange : std::uint8_t { Position, Size };

// A Vector2 field of a RectTransform that tells its owner of every change. It reads as a Vector2
// and its x and y as floats, and is written whole or one coordinate at a time
// (`rt->sizeDelta = {w, h}`, `rt->sizeDelta.y = h`, `rt->anchoredPosition.x += dx`); there is no
// other way to write it, so no write goes unnoticed. Read it into a Vector2 to keep a copy
// (`Vector2 p = rt->anchoredPosition`). A write of the value already there changes nothing.
class RectVector {
 public:
  class Coordinate {
   public:
    Coordinate(const Coordinate&) = delete;
    operator float() const { return value_; }
    Coordinate& operator=(float value);
    Coordinate& operator=(const Coordinate& other) { return *this = other.value_; }
    Coordinate& operator+=(float delta) { return *this = value_ + delta; }
    Coordinate& operator-=(float delta) { return *this = value_ - delta; }

   private:
    friend class RectVector;
    Coordinate(RectTransform* owner, RectChange change, float value) : value_(value), change_(change), owner_(owner) {}

    float value_;
    RectChange change_;
    RectTransform* owner_;
  };

  RectVector(RectTransform* owner, RectChange change, Vector2 value)
      : x(owner, change, value.x), y(owner, change, value.y) {}
  RectVector(const RectVector&) = delete;
  RectVector& operator=(Vector2 value);
  RectVector& operator=(const RectVector& other) { return *this = other.value(); }

  Vector2 value() const { return {x.value_, y.value_}; }
  operator Vector2() const { return value(); }
  friend bool operator==(const RectVector& a, const Vector2& b) { return a.value() == b; }

  Coordinate x, y;
};

class RectTransform : public Component {
 public:
  RectTransform() = default;

  // (0,0) is the parent's top-left corner, (1,1) its bottom-right.
  RectVector anchorMin{this, RectChange::Size, {0.5f, 0.5f}};
  RectVector anchorMax{this, RectChange::Size, {0.5f, 0.5f}};
  // The point of the rect that anchoredPosition places, in the rect's own fractions.
  RectVector pivot{this, RectChange::Position, {0.5f, 0.5f}};
  // From the anchor box's pivot point to the rect's pivot.
  RectVector anchoredPosition{this, RectChange::Position, {0, 0}};
  // The rect's size minus the anchor box's size.
  RectVector sizeDelta{this, RectChange::Size, {100, 100}};

  // The rect in layout units. An object with a root Canvas covers the screen whatever its fields.
  Rect worldRect() const;
  Vector2 size() const;
  // Sets sizeDelta so that the rect has `size` under the current anchors and parent.
  void SetSize(Vector2 size);
  // The sizeDelta that gives the rect `size` under the current anchors and parent.
  Vector2 SizeDeltaFor(Vector2 size) const;
  // The rect a child of `object` lays out in: the object's rect, the rect of its nearest ancestor
  // with a RectTransform when it has none, or the screen for a root.
  static Rect ParentRectFor(const SceneObject* object);
  // The rect of `object` as UI code sees it: its RectTransform's rect, or its parent's.
  static Rect RectOf(const SceneObject& object);
  // The whole emulated screen.
  static Rect ScreenRect();

  // A box by its edges; the edges are infinite for a box that holds a root canvas.
  struct Bounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // The smallest box holding this rect and the rects of all its descendants, active or not,
  // relative to this rect's top-left corner. A child's place relative to its parent does not depend
  // on where the parent is, so moving the object (scrolling it) keeps this; it is computed again
  // once something below changes. Computed in layout units relative to the object, so it may
  // differ from the world rects by rounding: users allow a margin.
  const Bounds& SubtreeBounds() const;
  // For an object with many children: each child with its subtree bounds relative to this rect's
  // top-left corner, in child order. `sortedY` when the boxes' tops and bottoms never go up from
  // one child to the next, so that a search finds those near a given height. Empty (and not
  // sorted) for an object with fewer than kIndexedChildren children.
  struct ChildBounds {
    SceneObject* child;
    Bounds bounds;
  };
  struct ChildIndex {
    std::vector<ChildBounds> children;
    bool sortedY = false;
  };
  const ChildIndex& childIndex() const;
  static constexpr std::size_t kIndexedChildren = 16;
  // The subtree bounds of `child` (a child of `object`) relative to `object`'s rect's top-left.
  static Bounds ChildBoundsIn(const SceneObject& child, Vector2 parentSize);

  // Drops every cached rect and the cached bounds of `object`'s subtree and above it, and marks
  // all of the subtree's layout: for changes that reach every rect below at once (a canvas added,
  // a new screen size).
  static void HierarchyChanged(SceneObject& object);
  // Drops every cached rect and, when the screen's size changed since the last look, all cached
  // bounds and all layout of the current scene. Answers whether it changed.
  static bool CheckScreen();

  static void Describe(TypeBuilder<RectTransform>& type);

 protected:
  void OnAttach() override;
  void OnParentChanged() override;
  void OnChildrenChanged() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RectVector;
  friend class RectVector::Coordinate;
  friend class Canvas;
  friend class LayoutGroup;
  friend class ContentSizeFitter;
  friend class LayoutPass;

  Rect AnchorBox(const Rect& parent) const;
  // The rect inside `parent`, by the rect rule.
  Rect RectIn(const Rect& parent) const;
  // Brings the cached rect (and the canvas above) up to date, with those of the RectTransforms
  // above it.
  void Validate() const;
  void Compute() const;
  // A field changed by a write: drops what it invalidates and marks the layout it moves.
  void FieldChanged(RectChange change);
  // The parent's width and/or height changed: when this rect stretches on such an axis, its size
  // changed too, so its bounds go, its layout is marked, and the same goes on below it.
  void ParentResized(bool width, bool height);
  static void ResizeChildrenOf(const SceneObject& object, bool width, bool height);
  // Drops the cached bounds of the RectTransforms on `object` and above it.
  static void DropBoundsFrom(const SceneObject* object);
  void ComputeBounds() const;

  mutable Rect rect_;
  mutable std::uint64_t rectStamp_ = 0;
  mutable bool canvasAbove_ = false;
  mutable bool boundsValid_ = false;
  mutable Bounds bounds_;
  mutable ChildIndex index_;
  bool hasCanvas_ = false;
  // The object's layout groups, so that marking needs no search of the components: the first one
  // and how many there are.
  LayoutGroup* group_ = nullptr;
  std::uint8_t groups_ = 0;
  // How many content size fitters the object has, so that most objects are passed without a look.
  std::uint8_t fitters_ = 0;
  // Layout marks (LayoutPass): the object's fitters, its groups, something below.
  bool fitMarked_ = false;
  bool placeMarked_ = false;
  bool childMarked_ = false;
};

inline RectVector::Coordinate& RectVector::Coordinate::operator=(float value) {
  const bool changed = !(value == value_);
  value_ = value;
  if (changed) owner_->FieldChanged(change_);
  return *this;
}

inline RectVector& RectVector::operator=(Vector2 value) {
  const bool changed = !(value.x == x.value_) || !(value.y == y.value_);
  x.value_ = value.x;
  y.value_ = value.y;
  if (changed) x.owner_->FieldChanged(x.change_);
  return *this;
}

}  // namespace engine
