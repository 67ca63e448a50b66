// Static queries of the input state of the current frame (keys, typed text, the primary pointer
// button, the pointer and the wheel), answered from the current InputModule; with none, every query answers
// false or zero. Main thread only; valid from the frame's platform-event step until the next one.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {

class Input {
 public:
  // The key went down during this frame's events.
  static bool GetKeyDown(Key key);
  // The key is held at the end of this frame's events.
  static bool GetKey(Key key);
  // The key went up during this frame's events.
  static bool GetKeyUp(Key key);

  // Virtual buttons by name: "Fire1" is the primary pointer button. Unknown names answer false.
  static bool GetButtonDown(std::string_view button);
  static bool GetButton(std::string_view button);
  static bool GetButtonUp(std::string_view button);

  // The pointer in layout units (origin top-left of the screen, y down).
  static Vector2 pointerPosition();
  // Wheel movement during this frame (positive = away from the user).
  static float wheelDelta();
  // The text typed during this frame (UTF-8), in the keyboard's layout; empty when none.
  static std::string_view inputString();
};

}  // namespace engine
