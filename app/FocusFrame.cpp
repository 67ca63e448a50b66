// FocusFrame: the outline's strips, and the one frame of the context.
#include "app/FocusFrame.h"

#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr engine::Color kEdgeColour{0.043f, 0.047f, 0.102f, 1.0f};
constexpr engine::Color kLineColour{1.0f, 0.827f, 0.0f, 1.0f};
// The dark edge on each side of the bright line, in layout units.
constexpr float kEdge = 2.0f;
constexpr const char* kFrameName = "FocusFrame";

const engine::PerContext<FocusFrame*> gFrame{nullptr};

engine::RectTransform& RectOn(engine::SceneObject& object) {
  auto* rect = object.GetComponent<engine::RectTransform>();
  return rect ? *rect : *object.AddComponent<engine::RectTransform>();
}

// The four strips of a band `width` wide whose outer edge lies `inset` inside the frame's rect.
// Layout y runs down: anchor y 0 is the top.
void Band(engine::SceneObject& frame, const char* name, float inset, float width, engine::Color colour) {
  struct Strip {
    engine::Vector2 anchorMin, anchorMax, pivot, position, size;
  };
  const Strip strips[] = {
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, inset}, {-2 * inset, width}},
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -inset}, {-2 * inset, width}},
      {{0, 0}, {0, 1}, {0, 0.5f}, {inset, 0}, {width, -2 * inset}},
      {{1, 0}, {1, 1}, {1, 0.5f}, {-inset, 0}, {width, -2 * inset}},
  };
  for (const auto& s : strips) {
    auto* strip = engine::SceneObject::Create(name, &frame);
    auto& rect = RectOn(*strip);
    rect.anchorMin = s.anchorMin;
    rect.anchorMax = s.anchorMax;
    rect.pivot = s.pivot;
    rect.anchoredPosition = s.position;
    rect.sizeDelta = s.size;
    auto* image = strip->AddComponent<engine::Image>();
    image->color = colour;
    image->raycastTarget = false;
  }
}

}  // namespace

FocusFrame* FocusFrame::Make(engine::SceneObject& target) {
  auto* object = engine::SceneObject::Create(kFrameName, &target);
  auto& rect = RectOn(*object);
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.pivot = {0.5f, 0.5f};
  return object->AddComponent<FocusFrame>();
}

void FocusFrame::Fit(float outset) {
  if (outset == outset_) return;
  outset_ = outset;
  auto* object = gameObject();
  while (!object->children().empty()) engine::Destroy(object->children().back().get());
  RectOn(*object).sizeDelta = {2 * outset, 2 * outset};
  Band(*object, "Edge", 0, outset, kEdgeColour);
  Band(*object, "Line", kEdge, outset - 2 * kEdge, kLineColour);
  for (const auto& strip : object->children()) strip->SetActive(shown_);
}

void FocusFrame::Place(engine::SceneObject* target, float outset) {
  FocusFrame* frame = gFrame.get();
  if (frame && frame->gameObject()->destroyed()) frame = nullptr;
  if (!target || target->destroyed()) {
    if (frame) engine::Destroy(frame->gameObject());
    gFrame = nullptr;
    return;
  }
  if (!frame) {
    frame = Make(*target);
    gFrame = frame;
  }
  auto* object = frame->gameObject();
  // Made or moved as the target's last child, drawn after its art; it lies outside the target's
  // rect, so what the target gains as children later never hides it.
  if (object->parent() != target) object->SetParent(target);
  frame->Fit(outset);
  frame->targetName_ = target->name();
  frame->Show(true);
}

void FocusFrame::Update() {
  const auto* target = gameObject()->parent();
  Show(target && target->name() == targetName_);
}

void FocusFrame::Show(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  for (const auto& strip : gameObject()->children()) strip->SetActive(shown);
}

engine::SceneObject* FocusFrame::Target() {
  const FocusFrame* frame = gFrame.get();
  if (!frame || frame->gameObject()->destroyed()) return nullptr;
  return frame->gameObject()->parent();
}

void FocusFrame::OnDestroy() {
  // Objects freed as the context itself goes have no frame to forget.
  if (engine::Context::Current() && gFrame.get() == this) gFrame = nullptr;
}

void FocusFrame::Describe(engine::TypeBuilder<FocusFrame>& /*type*/) {}
