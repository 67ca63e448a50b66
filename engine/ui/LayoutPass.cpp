// Marking layout work, and the pass that runs the marked fitters and groups.
#include "engine/ui/LayoutPass.h"

#include "engine/core/Engine.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutSetting.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LayoutSettingChanged(Component& owner) {
  // A disabled component (or one on a hidden object) is taken in when it is enabled.
  if (owner.isActiveAndEnabled() && owner.gameObject()) LayoutPass::MarkResized(*owner.gameObject());
}

LayoutGroup* LayoutPass::EnabledGroup(const SceneObject& object) {
  if (const auto* rt = object.rectTransform(); rt && rt->groups_ <= 1) {
    auto* group = rt->group_;
    return group && group->enabled() ? group : nullptr;
  }
  for (const auto& c : object.components())
    if (auto* group = dynamic_cast<LayoutGroup*>(c.get()); group && group->enabled()) return group;
  return nullptr;
}

// Every RectTransform above a marked one carries the "something below" mark, so the mark can stop at
// the first that has it already.
void LayoutPass::MarkPath(const SceneObject& object) {
  for (auto* p = object.parent(); p; p = p->parent())
    if (auto* rt = p->rectTransform()) {
      if (rt->childMarked_) return;
      rt->childMarked_ = true;
    }
}

void LayoutPass::Mark(SceneObject& object, int work) {
  if (auto* rt = object.rectTransform()) {
    if (work & kFit) rt->fitMarked_ = true;
    if (work & kPlace) rt->placeMarked_ = true;
  }
  MarkPath(object);
}

void LayoutPass::MarkResized(SceneObject& object) {
  Mark(object);
  for (auto* a = object.parent(); a && EnabledGroup(*a); a = a->parent()) Mark(*a);
}

void LayoutPass::MarkMoved(SceneObject& object) {
  if (auto* parent = object.parent(); parent && EnabledGroup(*parent)) Mark(*parent, kPlace);
}

void LayoutPass::MarkChildrenChanged(SceneObject& object) {
  if (EnabledGroup(object)) MarkResized(object);
}

std::size_t LayoutPass::Run(Engine& engine) {
  RectTransform::CheckScreen();
  std::size_t runs = 0;
  for (const auto* roots : {&engine.roots(), &engine.keptRoots()}) {
    for (std::size_t i = 0; i < roots->size(); ++i) Fit(*(*roots)[i], runs);
    for (std::size_t i = 0; i < roots->size(); ++i) Place(*(*roots)[i], runs);
  }
  return runs;
}

// Sizes depend on the children's sizes: fit the children first.
void LayoutPass::Fit(SceneObject& object, std::size_t& runs) {
  if (!object.activeSelf() || object.destroyed()) return;
  auto* rt = object.rectTransform();
  if (rt && !rt->fitMarked_ && !rt->childMarked_) return;
  const auto& children = object.children();
  for (std::size_t i = 0; i < children.size(); ++i) Fit(*children[i], runs);
  // A fitter sizes its object's RectTransform: without one it has nothing to do.
  if (!rt || !rt->fitMarked_) return;
  if (rt->fitters_ > 0)
    for (const auto& c : object.components())
      if (auto* fitter = dynamic_cast<ContentSizeFitter*>(c.get()); fitter && fitter->enabled()) {
        fitter->Fit();
        ++runs;
      }
  // Cleared after the fitters: their own write of the size asks nothing more of them.
  rt->fitMarked_ = false;
}

// Positions depend on the parent's rect: place the parents first.
bool LayoutPass::Place(SceneObject& object, std::size_t& runs) {
  // A hidden object keeps its marks; showing it marks it again, and the path above it.
  if (!object.activeSelf() || object.destroyed()) return false;
  auto* rt = object.rectTransform();
  if (rt && !rt->placeMarked_ && !rt->childMarked_) return rt->fitMarked_;
  if (!rt || rt->placeMarked_) {
    RunGroups(object, runs);
    // Cleared after the groups: placing the children marks their parent, which is done.
    if (rt) rt->placeMarked_ = false;
  }
  if (rt && !rt->childMarked_) return rt->fitMarked_;
  // The "something below" mark stays up while the children are visited, so that what they mark
  // stops there, and then tells whether anything below is still marked.
  bool below = false;
  const auto& children = object.children();
  for (std::size_t i = 0; i < children.size(); ++i) below = Place(*children[i], runs) || below;
  if (!rt) return below;
  rt->childMarked_ = below;
  return below || rt->fitMarked_ || rt->placeMarked_;
}

void LayoutPass::RunGroups(SceneObject& object, std::size_t& runs) {
  if (const auto* rt = object.rectTransform(); rt && rt->groups_ <= 1) {
    if (auto* group = rt->group_; group && group->enabled()) {
      group->SetLayout();
      ++runs;
    }
    return;
  }
  for (const auto& c : object.components())
    if (auto* group = dynamic_cast<LayoutGroup*>(c.get()); group && group->enabled()) {
      group->SetLayout();
      ++runs;
    }
}

}  // namespace engine
