// The shared window behaviour: texts, presses, fades, the window's own dispatcher and its removal.
// Main thread only.
#include "popup/BrambleWindow.h"

#include "engine/core/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace Vintrel::Bramble::Core {

void BrambleWindow::SetTitle(const std::string& title) {
  if (textTitle) textTitle->SetText(title);
}

void BrambleWindow::SetMessage(const std::string& message) {
  if (textMessage) textMessage->SetText(message);
}

void BrambleWindow::Button1Click() { Press(actionButton1); }
void BrambleWindow::Button2Click() { Press(actionButton2); }
void BrambleWindow::Button3Click() { Press(actionButton3); }

void BrambleWindow::Press(std::function<void()>& action) {
  // The callback runs first, inside the press. A copy runs, so that whatever it does to this
  // window's fields cannot pull the function out from under itself; a callback that throws is
  // logged and the window still closes.
  if (action) {
    const auto callback = action;
    engine::Engine::Guard("Pop-up button callback", callback);
  }
  FadeOut();
  DestroyObject();
}

void BrambleWindow::FadeIn() {
  if (!animator) return;
  animator->speed = kFadeInSpeed;
  animator->Play("FadeIn");
}

void BrambleWindow::FadeOut() {
  if (!animator) return;
  animator->speed = kFadeOutSpeed;
  animator->Play("FadeOut");
}

void BrambleWindow::EnableEventSystem(bool e) {
  if (eventSystem) eventSystem->SetActive(e);
}

void BrambleWindow::DestroyObject() {
  auto* self = gameObject();
  if (!self || self->destroyed()) return;
  // A routine cannot run on an inactive window; such a window goes at once instead.
  if (!self->activeInHierarchy()) {
    engine::Destroy(self);
    return;
  }
  StartRoutine(RemoveAfterDelay());
}

engine::Routine BrambleWindow::RemoveAfterDelay() {
  co_await engine::WaitForSeconds{kRemovalDelay};
  engine::Destroy(gameObject());
}

void BrambleWindow::Describe(engine::TypeBuilder<BrambleWindow>& type) {
  type.Field("textTitle", &BrambleWindow::textTitle)
      .Field("textMessage", &BrambleWindow::textMessage)
      .Field("button1", &BrambleWindow::button1)
      .Field("button2", &BrambleWindow::button2)
      .Field("button3", &BrambleWindow::button3)
      .Field("canvas", &BrambleWindow::canvas)
      .Field("animator", &BrambleWindow::animator)
      .Field("eventSystem", &BrambleWindow::eventSystem)
      .Method("SetTitle", &BrambleWindow::SetTitle)
      .Method("SetMessage", &BrambleWindow::SetMessage)
      .Method("Button1Click", &BrambleWindow::Button1Click)
      .Method("Button2Click", &BrambleWindow::Button2Click)
      .Method("Button3Click", &BrambleWindow::Button3Click)
      .Method("FadeIn", &BrambleWindow::FadeIn)
      .Method("FadeOut", &BrambleWindow::FadeOut)
      .Method("EnableEventSystem", &BrambleWindow::EnableEventSystem)
      .Method("DestroyObject", &BrambleWindow::DestroyObject);
}

}  // namespace Vintrel::Bramble::Core
