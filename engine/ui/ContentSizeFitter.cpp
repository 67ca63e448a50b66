// ContentSizeFitter: preferred size into sizeDelta, one axis at a time.
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::Fit() {
  if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
  auto* self = gameObject();
  auto* rt = self ? self->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  const Vector2 preferred = LayoutGroup::PreferredSizeOf(*self);
  const Vector2 keep = rt->sizeDelta;
  rt->SetSize(preferred);
  if (horizontalFit == FitMode::Unconstrained) rt->sizeDelta.x = keep.x;
  if (verticalFit == FitMode::Unconstrained) rt->sizeDelta.y = keep.y;
}

void ContentSizeFitter::Describe(TypeBuilder<ContentSizeFitter>& type) {
  type.Field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .Field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine
