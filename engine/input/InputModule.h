// The input state behind Input: a queue of platform events (fed by the window, by tests or by
// scripts) applied in order at the frame's first step, per-frame "went down"/"went up" flags, the
// ordered pointer events of the frame for the UI, and the app's focus. Made inside a live Context,
// it is that context's input until it goes (Service<InputModule>()). Main thread only; the engine
// does not own it.
#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

enum class PointerEventKind { Down, Move, Up };

// One change of the primary pointer during a frame, in the order it happened.
struct PointerEvent {
  PointerEventKind kind = PointerEventKind::Move;
  Vector2 position;
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

class InputModule : public EngineModule {
 public:
  InputModule();
  ~InputModule() override;
  InputModule(const InputModule&) = delete;
  InputModule& operator=(const InputModule&) = delete;

  // Queued; applied in call order at the next ReadPlatformEvents.
  void PressKey(Key key);
  void ReleaseKey(Key key);
  // Presses now and releases at the frame after (the key is seen held for one frame).
  void TapKey(Key key);
  // Moves the pointer to `position` and presses the primary button there; a press outside the
  // screen only moves the pointer.
  void PressPrimary(Vector2 position);
  void MovePointer(Vector2 position);
  // Releases the primary button where the pointer is.
  void ReleasePrimary();
  // The secondary (right) button: moves the pointer there and presses it, or releases it. It makes
  // no pointer event for the UI: nothing it presses is clicked, and the primary button's state is
  // untouched, so whoever wants it (a context menu) reads SecondaryDown and the pointer.
  void PressSecondary(Vector2 position);
  void ReleaseSecondary();
  void Wheel(float delta);
  void SetFocus(bool focused);
  // Text the keyboard typed (UTF-8), as a window's text-input events give it: what a key press
  // means in the keyboard's layout, apart from the key itself.
  void TypeText(std::string utf8);
  // Files or folders dropped on the window, all of one drop: raised as one filesDropped.
  void DropPaths(std::vector<std::string> paths);

  // Frame step 1: clears last frame's flags and applies every queued event in order.
  void ReadPlatformEvents() override;

  bool KeyDown(Key key) const { return keys_[Index(key)].down; }
  bool KeyHeld(Key key) const { return keys_[Index(key)].held; }
  bool KeyUp(Key key) const { return keys_[Index(key)].up; }
  // Takes this frame's press of `key` for the caller: whoever reads the keys later in the frame
  // sees no press (the key still counts as held). False when the key did not go down this frame.
  bool TakeKeyDown(Key key);
  bool PrimaryDown() const { return primary_.down; }
  bool PrimaryHeld() const { return primary_.held; }
  bool PrimaryUp() const { return primary_.up; }
  bool SecondaryDown() const { return secondary_.down; }
  bool SecondaryHeld() const { return secondary_.held; }
  bool SecondaryUp() const { return secondary_.up; }
  // Takes this frame's press of the secondary button for the caller, as TakeKeyDown does.
  bool TakeSecondaryDown();
  Vector2 pointerPosition() const { return pointer_; }
  float wheelDelta() const { return wheel_; }
  // The text typed during this frame's events, in order (UTF-8; empty when none).
  const std::string& textTyped() const { return text_; }
  // This frame's pointer presses, moves and releases, in order.
  const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }

  bool focused() const { return focused_; }
  // Raised with the new state when the focus changes (not for a repeated state).
  Event<bool> focusChanged;
  // Raised at the frame's first step with the paths of each drop, in the order they came.
  Event<const std::vector<std::string>&> filesDropped;

 private:
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  struct KeyPress {
    Key key;
  };
  struct KeyRelease {
    Key key;
  };
  struct PrimaryPress {
    Vector2 position;
  };
  struct PointerMove {
    Vector2 position;
  };
  struct PrimaryRelease {};
  struct SecondaryPress {
    Vector2 position;
  };
  struct SecondaryRelease {};
  struct WheelMove {
    float delta;
  };
  struct FocusChange {
    bool focused;
  };
  struct TextTyped {
    std::string text;
  };
  struct PathsDropped {
    std::vector<std::string> paths;
  };
  using QueuedEvent = std::variant<KeyPress, KeyRelease, PrimaryPress, PointerMove, PrimaryRelease, SecondaryPress,
                                   SecondaryRelease, WheelMove, FocusChange, TextTyped, PathsDropped>;

  static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
  void Apply(const QueuedEvent& event);

  std::vector<QueuedEvent> queue_;
  std::vector<QueuedEvent> nextFrame_;  // the releases of taps
  std::array<KeyState, kKeyCount> keys_{};
  KeyState primary_;
  KeyState secondary_;
  Vector2 pointer_;
  float wheel_ = 0;
  std::string text_;
  std::vector<PointerEvent> pointerEvents_;
  bool focused_ = true;
  Context& context_;
};

}  // namespace engine
