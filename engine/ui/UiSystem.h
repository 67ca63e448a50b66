// The UI's part of the frame: step 4 feeds this frame's pointer events to the current
// EventDispatcher, step 8 runs the layout pass (fitters bottom-up, then groups top-down) and hands
// the draw list to the renderer; it also answers what is drawn, in which order and how transparent.
// The latest constructed system is current until destroyed. Main thread only; the renderer is not owned.
#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

class UiSystem : public EngineModule {
 public:
  UiSystem();
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem* current();

  void DispatchUI() override;
  void LayoutAndDraw() override;

  // The layout pass alone (also run before pointer events are dispatched).
  void Layout();
  void SetRenderer(UiRenderer* renderer) { renderer_ = renderer; }
  std::vector<UiDrawItem> BuildDrawList() const;

  // Every visible object inside a drawn canvas, bottom first.
  std::vector<SceneObject*> DrawOrder() const;
  // Active in the hierarchy, inside a drawn canvas, effective alpha above zero, and not clipped
  // away entirely by its RectMask ancestors.
  bool IsVisible(const SceneObject& object) const;
  // The product of the enabled canvas groups' alphas on the object and its ancestors.
  float EffectiveAlpha(const SceneObject& object) const;

 private:
  UiRenderer* renderer_ = nullptr;
};

}  // namespace engine
