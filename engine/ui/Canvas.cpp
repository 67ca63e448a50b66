// Canvas lookups along the hierarchy.
#include "engine/ui/Canvas.h"

#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Keeps a per-context list of the canvases attached to objects and answers, by walking parent
// links, which canvas an object belongs to and whether that canvas is a root.
std::uint64_t gNextCanvas = 0;
const PerContext<std::vector<Canvas*>> gCanvases;
}  // namespace

Canvas::Canvas() : creationIndex_(gNextCanvas++) {}

Canvas::~Canvas() {
  // A canvas that was never attached is in no list, so its destructor leaves the context alone.
  if (listed_) std::erase(gCanvases.get(), this);
}

const std::vector<Canvas*>& Canvas::All() { return gCanvases.get(); }

void Canvas::OnAttach() {
  gCanvases->push_back(this);
  listed_ = true;
  auto* self = gameObject();
  // The flag is set before HierarchyChanged, so whatever that call recomputes already sees the
  // canvas.
  if (auto* rt = self->rectTransform()) rt->hasCanvas_ = true;
  RectTransform::HierarchyChanged(*self);
}

bool Canvas::isSortingRoot() const {
  if (overrideSorting) return true;
  const auto* owner = gameObject();
  return owner && IsRootCanvas(*owner);
}

bool Canvas::IsRootCanvas(const SceneObject& object) {
  if (!object.GetComponent<Canvas>()) return false;
  // Starts at the parent, since the object's own canvas must not count against it.
  for (const auto* p = object.parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::FindCanvas(const SceneObject& object) {
  for (const auto* o = &object; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) return c;
  return nullptr;
}

void Canvas::Describe(TypeBuilder<Canvas>& type) {
  type.Field("sortingOrder", &Canvas::sortingOrder).Field("overrideSorting", &Canvas::overrideSorting);
}

}  // namespace engine
