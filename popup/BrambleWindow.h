// One pop-up window on screen: the behaviour the three platform looks share (title, message, up to
// three buttons with callbacks, fade in and out, its own event dispatcher, removal 0.2 s after a
// press). The template sets every reference; the window does not own what they point to (its object
// tree does) and owns its callbacks. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Animator;
class Canvas;
class Text;
}  // namespace engine

namespace Vintrel::Bramble::Core {

class BrambleWindow : public engine::Behaviour {
 public:
  // How long a pressed window stays before its object is removed, whatever "FadeOut" lasts.
  static constexpr double kRemovalDelay = 0.2;
  static constexpr float kFadeInSpeed = 2.0f;
  static constexpr float kFadeOutSpeed = 3.0f;

  // ---- Set by the template ----
  engine::Text* textTitle = nullptr;
  engine::Text* textMessage = nullptr;
  engine::SceneObject* button1 = nullptr;
  engine::SceneObject* button2 = nullptr;
  engine::SceneObject* button3 = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::Animator* animator = nullptr;
  engine::SceneObject* eventSystem = nullptr;

  // ---- Set when shown; not saved. Each may be empty ----
  std::function<void()> actionButton1;
  std::function<void()> actionButton2;
  std::function<void()> actionButton3;

  void SetTitle(const std::string& title);
  void SetMessage(const std::string& message);

  // Bound to the clicks of button1..3: run that button's callback (if any), then fade out and
  // remove the window 0.2 s later.
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // Animator speed 2, state "FadeIn".
  void FadeIn();
  // Animator speed 3, state "FadeOut".
  void FadeOut();
  // Shows (true) or hides (false) the window's own event dispatcher object.
  void EnableEventSystem(bool e);

  // The references the templates set, in declaration order, and the methods their buttons and
  // animations call by name (DestroyObject included). BrambleAndroid, BrambleIOS and
  // BrambleWindows are described by this too; the callbacks are not saved.
  static void Describe(engine::TypeBuilder<BrambleWindow>& type);

 protected:
  // Only the platform classes below are made.
  BrambleWindow() = default;

 private:
  // Removes the window object 0.2 s later; for the template's animation events.
  void DestroyObject();
  void Press(std::function<void()>& action);
  // The removal runs on the window itself: a routine ends with its owner, so a window removed by
  // other means never leaves a routine behind that points at it.
  engine::Routine RemoveAfterDelay();
};

}  // namespace Vintrel::Bramble::Core
