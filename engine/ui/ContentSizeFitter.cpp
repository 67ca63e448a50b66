// ContentSizeFitter: preferred size into sizeDelta, one axis at a time.
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/LayoutSettingFields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::Fit() {
  if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
  auto* self = gameObject();
  auto* rt = self ? self->rectTransform() : nullptr;
  if (!rt) return;
  // One write of the final value: an axis that is not fitted never changes, not even for a moment
  // (which would mark the layout again).
  Vector2 sizeDelta = rt->SizeDeltaFor(LayoutGroup::PreferredSizeOf(*self));
  const Vector2 keep = rt->sizeDelta;
  if (horizontalFit == FitMode::Unconstrained) sizeDelta.x = keep.x;
  if (verticalFit == FitMode::Unconstrained) sizeDelta.y = keep.y;
  rt->sizeDelta = sizeDelta;
}

void ContentSizeFitter::OnAttach() {
  if (auto* rt = gameObject()->rectTransform()) ++rt->fitters_;
}

void ContentSizeFitter::OnEnable() { LayoutPass::MarkResized(*gameObject()); }
void ContentSizeFitter::OnDisable() { LayoutPass::MarkResized(*gameObject()); }

void ContentSizeFitter::Describe(TypeBuilder<ContentSizeFitter>& type) {
  type.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine
