// The UI frame steps (pointer and wheel dispatch; animators, layout, scrolling and the draw list)
// and the frames-on-demand query.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ring.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiTraversal.h"

namespace engine {
namespace {

// Rotation and scale of the object about its pivot, in layout space.
Affine2 LocalTransform(const SceneObject& object) {
  // Only the turn about z is used, so a rotation about x or y leaves the drawing flat.
  const auto& t = object.transform();
  const float degrees = t.localRotation.ZDegrees();
  const float sx = t.localScale.x, sy = t.localScale.y;
  // An unturned, unscaled object yields the identity at once, without looking up its rect.
  if (degrees == 0 && sx == 1 && sy == 1) return {};
  const Rect r = RectTransform::RectOf(object);
  const auto* rt = object.rectTransform();
  // The pivot is a fraction of the rect: x 100, width 200 and pivot.x 0.25 put it at 150. An
  // object without a RectTransform turns about its centre.
  const Vector2 pivot = rt ? Vector2{r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y} : r.center();
  const float radians = degrees * 3.14159265358979f / 180.0f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  // Counter-clockwise as seen on a y-down screen.
  const Affine2 turn{cs * sx, -sn * sx, sn * sy, cs * sy, 0, 0};
  const Affine2 to{1, 0, 0, 1, pivot.x, pivot.y}, from{1, 0, 0, 1, -pivot.x, -pivot.y};
  // Read right to left: move the pivot to the origin, scale and turn, move it back, so the pivot
  // itself stays put. With the pivot at (200, 50) and scale 2, the point (210, 50) becomes (10,
  // 0), then (20, 0), then (220, 50).
  return to * turn * from;
}

Affine2 WorldTransform(const SceneObject& object) {
  Affine2 m;
  // Each ancestor multiplies from the left, so the object's own transform applies first and the
  // root's last. Swapping the operands would turn a child about the wrong pivots.
  for (const auto* o = &object; o; o = o->parent()) m = LocalTransform(*o) * m;
  return m;
}

// The canvas whose turn in the drawing order draws `object`: the nearest one that sorts on its own.
const Canvas* DrawingCanvas(const SceneObject& object) {
  for (const auto* o = &object; o; o = o->parent())
    if (const auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->isSortingRoot()) return canvas;
  return nullptr;
}

// Shared edges count as covered, so a panel of exactly the same rect covers.
bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

// The node's clip comes from its ancestors only; an object's own RectMask clips its children, not
// itself.
bool NodeVisible(const UiNode& node) { return node.alpha > 0 && !node.ClipsAway(RectTransform::RectOf(*node.object)); }

}  // namespace

// The context is remembered because the destructor must withdraw from the same one, which
// therefore has to outlive this object.
UiSystem::UiSystem() : context_(Context::Require()) { context_.Provide(this); }

UiSystem::~UiSystem() { context_.Withdraw(this); }

void UiSystem::DispatchUI() {
  const auto* input = Service<InputModule>();
  if (!input || !EventDispatcher::current()) return;
  const float wheel = input->wheelDelta();
  // A frame without input returns here and is spared the extra layout pass.
  if (input->pointerEvents().empty() && wheel == 0) return;
  // Hit-test against the layout as it is now, not as it was drawn before this frame's changes.
  Layout();
  // Iterates over a copy, so a handler that causes the module's list to change cannot upset the
  // loop.
  const auto events = input->pointerEvents();
  for (const auto& e : events) {
    // Fetched again for each event, since a handler may remove or replace the dispatcher. With
    // none left, the remaining events and the wheel motion are dropped.
    auto* dispatcher = EventDispatcher::current();
    if (!dispatcher) return;
    switch (e.kind) {
      case PointerEventKind::Down: dispatcher->PointerDown(e.position); break;
      case PointerEventKind::Move: dispatcher->PointerMove(e.position); break;
      case PointerEventKind::Up: dispatcher->PointerUp(e.position); break;
    }
  }
  // The frame's wheel motion, where the pointer ended up.
  if (auto* dispatcher = EventDispatcher::current(); dispatcher && wheel != 0)
    dispatcher->PointerScroll(input->pointerPosition(), wheel);
}

void UiSystem::LayoutAndDraw() {
  const float dt = Time::deltaTime();
  const bool draw = !skipNextDraw_;
  // Cleared before any animator event runs, so a SkipNextDraw called from one holds for the next
  // frame, not this one.
  skipNextDraw_ = false;
  // Animators first: what they move is laid out and drawn in this frame. An event may switch
  // Animators off; only those still live advance.
  const auto animators = Animator::Live();
  // The loop walks a copy and looks each pointer up in the current list before using it, because
  // an earlier Advance may have destroyed that Animator. One created meanwhile waits for the next
  // frame.
  for (auto* a : animators)
    if (std::find(Animator::Live().begin(), Animator::Live().end(), a) != Animator::Live().end())
      Engine::Guard("Animator", [a, dt] { a->Advance(dt); });
  Layout();
  // Scrolling after layout: the clamp sees the content's size of this frame.
  const auto scrollRects = ScrollRect::Live();
  for (auto* s : scrollRects)
    if (std::find(ScrollRect::Live().begin(), ScrollRect::Live().end(), s) != ScrollRect::Live().end()) s->Step(dt);
  // The list is built only when it will be handed over, so a skipped frame saves the traversal
  // too.
  if (renderer_ && draw) renderer_->Draw(BuildDrawList());
}

bool UiSystem::IsAnimating() const {
  for (const auto* a : Animator::Live())
    if (a->IsPlaying()) return true;
  for (const auto* s : ScrollRect::Live())
    if (s->IsMoving()) return true;
  if (!Ring::Live().empty()) return true;
  const auto* dispatcher = EventDispatcher::current();
  return dispatcher && dispatcher->HoldsButton();
}

void UiSystem::Layout() {
  if (auto* engine = Service<Engine>()) LayoutPass::Run(*engine);
}

std::vector<UiDrawItem> UiSystem::BuildDrawList() const {
  std::vector<UiDrawItem> items;
  for (const auto& node : CollectUiNodes()) {
    // Skips this object alone. Its children have nodes of their own, and one reaching out of a
    // clipped-away parent can still be drawn.
    if (!NodeVisible(node)) continue;
    // Several graphics on one object are drawn in component order, the later over the earlier.
    for (const auto& c : node.object->components()) {
      const auto* g = dynamic_cast<const Graphic*>(c.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      items.push_back({node.object, g, RectTransform::RectOf(*node.object), WorldTransform(*node.object), node.alpha,
                       node.hasClip, node.clip});
    }
  }
  return items;
}

void UiSystem::PrepareToDraw(const std::vector<const SceneObject*>& roots) const {
  if (!renderer_) return;
  std::vector<UiDrawItem> items;
  const auto visit = [&](const auto& self, const SceneObject& object) -> void {
    // Tests the object's own switch, not the hierarchy's, so a root under an inactive parent is
    // still prepared; enabledSelf below serves the same end.
    if (!object.activeSelf()) return;
    for (const auto& c : object.components()) {
      const auto* g = dynamic_cast<const Graphic*>(c.get());
      // Full alpha and no clip: groups and masks are left out, so content still faded or scrolled
      // out is prepared as well.
      if (g && g->enabledSelf())
        items.push_back({&object, g, RectTransform::RectOf(object), WorldTransform(object), 1.0f, false, {}});
    }
    for (const auto& child : object.children()) self(self, *child);
  };
  for (const auto* root : roots)
    if (root) visit(visit, *root);
  if (!items.empty()) renderer_->Prepare(items);
}

std::vector<SceneObject*> UiSystem::DrawOrder() const {
  std::vector<SceneObject*> out;
  for (const auto& node : CollectUiNodes())
    if (NodeVisible(node)) out.push_back(node.object);
  return out;
}

bool UiSystem::IsVisible(const SceneObject& object) const {
  // Checked first because UiNodeFor returns a node even for an object that is not drawn.
  if (!object.activeInHierarchy() || !IsInDrawnCanvas(object)) return false;
  return NodeVisible(UiNodeFor(const_cast<SceneObject&>(object)));
}

bool UiSystem::IsInView(const SceneObject& object) const {
  const UiNode own = UiNodeFor(const_cast<SceneObject&>(object));
  Rect shown = Intersect(RectTransform::RectOf(object), RectTransform::ScreenRect());
  if (own.hasClip) shown = Intersect(shown, own.clip);
  // Intersect never gives a negative size, so rects that miss each other end here with zero width
  // or height.
  if (shown.width <= 0 || shown.height <= 0) return false;
  const Canvas* canvas = DrawingCanvas(object);
  bool later = false;  // past the first node of the object's own canvas
  // Nodes come canvas by canvas in drawing order, so those met before the object's own canvas lie
  // beneath it and those after lie above. If that canvas yields no nodes, nothing counts as cover.
  for (const auto& node : CollectUiNodes()) {
    const Canvas* drawing = DrawingCanvas(*node.object);
    if (drawing == canvas) {
      later = true;
      continue;
    }
    if (!later || !node.blocksRaycasts || !TakesPointer(*node.object)) continue;
    Rect cover = RectTransform::RectOf(*node.object);
    if (node.hasClip) cover = Intersect(cover, node.clip);
    // Only the part that shows must be covered: a rect from 900 to 1100 on a screen 1000 wide is
    // hidden by a panel from 900 to 1000. Covers are not added up, so two panels hiding half each
    // leave it in view.
    if (Covers(cover, shown)) return false;
  }
  return true;
}

float UiSystem::EffectiveAlpha(const SceneObject& object) const { return CanvasGroup::AlphaAt(object); }

}  // namespace engine
