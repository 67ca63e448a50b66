// The backend-neutral part of the video: window input handed to the input module, a read-back
// screen's colours, counting frames and telling whether one changed.
#include "engine/video/VideoBackend.h"

#include "engine/input/InputModule.h"
#include "engine/video/UiPainter.h"

namespace engine {

// Maps each window input to at most one InputModule call, and gives backends their shared pixel
// lookup, eventless defaults and frame comparison, which carries its state from one CountFrame
// call to the next.
void ApplyToInput(const WindowInput& e, InputModule& input) {
  switch (e.kind) {
    case WindowInputKind::Press: input.PressPrimary(e.position); break;
    case WindowInputKind::Move: input.MovePointer(e.position); break;
    case WindowInputKind::Release: input.ReleasePrimary(); break;
    case WindowInputKind::SecondaryPress: input.PressSecondary(e.position); break;
    case WindowInputKind::SecondaryRelease: input.ReleaseSecondary(); break;
    case WindowInputKind::Wheel: input.Wheel(e.wheel); break;
    case WindowInputKind::KeyDown: input.PressKey(e.key); break;
    case WindowInputKind::KeyUp: input.ReleaseKey(e.key); break;
    case WindowInputKind::Text: input.TypeText(e.text); break;
    case WindowInputKind::Focus: input.SetFocus(e.focused); break;
    case WindowInputKind::Drop: input.DropPaths(e.paths); break;
    case WindowInputKind::Quit:
    case WindowInputKind::Redraw:
    case WindowInputKind::Wake: break;
  }
}

bool NeedsFrame(const WindowInput& e) {
  switch (e.kind) {
    case WindowInputKind::Move: return e.dragging;
    case WindowInputKind::Redraw: return false;
    // Wake and Quit land here although ApplyToInput ignores them; a kind added later also asks for
    // a frame.
    default: return true;
  }
}

Color ScreenPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Widening y first keeps the product out of int. With width 100, pixel (2, 3) starts at byte (3
  // * 100 + 2) * 4 = 1208; rgba must hold width * height * 4 bytes.
  const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Returns at once whatever the timeout.
bool VideoBackend::WaitForEvent(double) { return false; }

std::vector<WindowInput> VideoBackend::TakeEvents() { return {}; }

void VideoBackend::CountFrame(const std::vector<UiDrawItem>& items) {
  ++framesDrawn_;
  const std::uint64_t signature = UiPainter::Signature(items);
  // Compares before signature_ is overwritten; signatures 5, 5, 7 give false, false, true.
  lastFrameChanged_ = hasSignature_ && signature != signature_;
  signature_ = signature;
  hasSignature_ = true;
}

}  // namespace engine
