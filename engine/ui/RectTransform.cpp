// The rect rule: anchor box in the parent, size from sizeDelta, placed by the pivot.
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

Rect RectTransform::ScreenRect() {
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect RectTransform::ParentRectFor(const SceneObject* object) {
  if (!object) return ScreenRect();
  return RectOf(*object);
}

Rect RectTransform::RectOf(const SceneObject& object) {
  if (const auto* rt = object.GetComponent<RectTransform>()) return rt->worldRect();
  return ParentRectFor(object.parent());
}

Rect RectTransform::AnchorBox(const Rect& p) const {
  const float x0 = p.x + anchorMin.x * p.width, y0 = p.y + anchorMin.y * p.height;
  const float x1 = p.x + anchorMax.x * p.width, y1 = p.y + anchorMax.y * p.height;
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectTransform::worldRect() const {
  const SceneObject* self = gameObject();
  if (!self) return {0, 0, sizeDelta.x, sizeDelta.y};
  if (Canvas::IsRootCanvas(*self)) return ScreenRect();
  const Rect box = AnchorBox(ParentRectFor(self->parent()));
  const float w = box.width + sizeDelta.x, h = box.height + sizeDelta.y;
  const float px = box.x + box.width * pivot.x + anchoredPosition.x;
  const float py = box.y + box.height * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

Vector2 RectTransform::size() const {
  const Rect r = worldRect();
  return {r.width, r.height};
}

void RectTransform::SetSize(Vector2 size) {
  const SceneObject* self = gameObject();
  const Rect box = AnchorBox(ParentRectFor(self ? self->parent() : nullptr));
  sizeDelta = {size.x - box.width, size.y - box.height};
}

void RectTransform::Describe(TypeBuilder<RectTransform>& type) {
  type.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace engine
