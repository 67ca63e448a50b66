// The ring's description for the type registry and its live list; the painter draws it.
#include "engine/ui/Ring.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
namespace {

const PerContext<std::vector<Ring*>> gLive;
std::vector<Ring*>& LiveList() { return gLive.get(); }

}  // namespace

Ring::~Ring() { std::erase(LiveList(), this); }

const std::vector<Ring*>& Ring::Live() { return LiveList(); }

void Ring::OnEnable() { LiveList().push_back(this); }

void Ring::OnDisable() { std::erase(LiveList(), this); }

void Ring::Describe(TypeBuilder<Ring>& type) {
  type.Field("color", &Ring::color)
      .Field("trackColor", &Ring::trackColor)
      .Field("fillAmount", &Ring::fillAmount)
      .Field("thickness", &Ring::thickness)
      .Field("raycastTarget", &Ring::raycastTarget);
}

}  // namespace engine
