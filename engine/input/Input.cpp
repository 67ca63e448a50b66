// Input's static queries, forwarded to the current InputModule.
#include "engine/input/Input.h"

#include "engine/input/InputModule.h"

namespace engine {
namespace {

// Answers each query by looking up the current context's InputModule anew and returning a neutral
// value when there is none, so no state is kept here and callers need no check of their own.
constexpr std::string_view kPrimaryButton = "Fire1";

}  // namespace

bool Input::GetKeyDown(Key key) {
  const auto* m = Service<InputModule>();
  return m && m->KeyDown(key);
}

bool Input::GetKey(Key key) {
  const auto* m = Service<InputModule>();
  return m && m->KeyHeld(key);
}

bool Input::GetKeyUp(Key key) {
  const auto* m = Service<InputModule>();
  return m && m->KeyUp(key);
}

bool Input::GetButtonDown(std::string_view button) {
  const auto* m = Service<InputModule>();
  // The null test must stay first, as it guards the call at the end. The name is matched exactly,
  // case included.
  return m && button == kPrimaryButton && m->PrimaryDown();
}

bool Input::GetButton(std::string_view button) {
  const auto* m = Service<InputModule>();
  return m && button == kPrimaryButton && m->PrimaryHeld();
}

bool Input::GetButtonUp(std::string_view button) {
  const auto* m = Service<InputModule>();
  return m && button == kPrimaryButton && m->PrimaryUp();
}

Vector2 Input::pointerPosition() {
  const auto* m = Service<InputModule>();
  return m ? m->pointerPosition() : Vector2{};
}

float Input::wheelDelta() {
  const auto* m = Service<InputModule>();
  return m ? m->wheelDelta() : 0.0f;
}

std::string_view Input::inputString() {
  const auto* m = Service<InputModule>();
  // The result is a view and not a string of its own, so a caller that needs the text beyond this
  // frame must copy it.
  return m ? std::string_view(m->textTyped()) : std::string_view();
}

}  // namespace engine
