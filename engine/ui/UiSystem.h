// The UI's part of the frame (pointer and wheel dispatch at step 4; animators, layout, scrolling and
// drawing at step 8) and the answers about what is drawn and whether the UI is in motion. Made inside
// a live Context, it is that context's UI until it goes (Service<UiSystem>()). Main thread only; the
// renderer is not owned.
#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

// Step 4 feeds this frame's pointer events, then its wheel motion, to the current EventDispatcher.
// Step 8 advances the live Animators, runs the layout pass over what changed (fitters bottom-up,
// then groups top-down), steps the live ScrollRects and hands the draw list to the renderer,
// unless the frame was marked to draw nothing.
class UiSystem : public EngineModule {
 public:
  UiSystem();
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  void DispatchUI() override;
  void LayoutAndDraw() override;

  // The layout pass alone (also run before pointer events are dispatched).
  void Layout();
  void SetRenderer(UiRenderer* renderer) { renderer_ = renderer; }
  // The next LayoutAndDraw animates, lays out and scrolls as usual but hands nothing to the
  // renderer: a frame that only lets time pass. The frame after draws again.
  void SkipNextDraw() { skipNextDraw_ = true; }
  std::vector<UiDrawItem> BuildDrawList() const;
  // Hands the renderer, at once, what the roots and their active descendants will draw once shown at
  // their present size and turn (UiRenderer::Prepare), whether or not they are on a canvas now: a
  // view about to be shown (a grid after its wait) has its pictures made before the frame that
  // shows it.
  void PrepareToDraw(const std::vector<const SceneObject*>& roots) const;

  // Every visible object inside a drawn canvas, bottom first.
  std::vector<SceneObject*> DrawOrder() const;
  // Active in the hierarchy, inside a drawn canvas, effective alpha above zero, and not clipped
  // away entirely by its RectMask ancestors.
  bool IsVisible(const SceneObject& object) const;
  // Some of the object's rect lies on the screen and inside its RectMask ancestors' clip, and not
  // all of that lies under one graphic that takes the pointer on a canvas drawn later (a panel, a
  // pop-up or an ad over it). Says nothing of alpha: IsVisible does.
  bool IsInView(const SceneObject& object) const;
  // The product of the enabled canvas groups' alphas on the object and its ancestors.
  float EffectiveAlpha(const SceneObject& object) const;

  // True while a live Animator plays, a live ScrollRect moves (dragged, gliding or springing
  // back), a live Ring shows a progress or the current press holds a Button: the window loop
  // should keep running frames.
  bool IsAnimating() const;

 private:
  UiRenderer* renderer_ = nullptr;
  bool skipNextDraw_ = false;
  Context& context_;
};

}  // namespace engine
