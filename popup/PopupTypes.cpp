// The pop-up library's entries in the type registry: names equal to the class names, fields in
// declaration order. Main thread, at start-up.
#include "popup/PopupTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "popup/Bramble.h"
#include "popup/BrambleAndroid.h"
#include "popup/BrambleIOS.h"
#include "popup/BrambleWindows.h"

namespace {

using Vintrel::Bramble::Core::BrambleWindow;

// The three window classes share their fields and methods; each is registered under its own name
// so that its template can name it. `destroyObject` is the private removal the templates'
// animations may call.
template <class W>
void RegisterWindow(const char* name, void (BrambleWindow::*destroyObject)()) {
  engine::TypeRegistry::Global()
      .Register<W>(name)
      .template Field<engine::Text*>("textTitle", &W::textTitle)
      .template Field<engine::Text*>("textMessage", &W::textMessage)
      .template Field<engine::SceneObject*>("button1", &W::button1)
      .template Field<engine::SceneObject*>("button2", &W::button2)
      .template Field<engine::SceneObject*>("button3", &W::button3)
      .template Field<engine::Canvas*>("canvas", &W::canvas)
      .template Field<engine::Animator*>("animator", &W::animator)
      .template Field<engine::SceneObject*>("eventSystem", &W::eventSystem)
      .template Method<const std::string&>("SetTitle", &W::SetTitle)
      .template Method<const std::string&>("SetMessage", &W::SetMessage)
      .Method("Button1Click", &W::Button1Click)
      .Method("Button2Click", &W::Button2Click)
      .Method("Button3Click", &W::Button3Click)
      .Method("FadeIn", &W::FadeIn)
      .Method("FadeOut", &W::FadeOut)
      .template Method<bool>("EnableEventSystem", &W::EnableEventSystem)
      .Method("DestroyObject", destroyObject);
}

}  // namespace

void RegisterPopupTypes() {
  engine::RegisterUiTypes();
  using Vintrel::Bramble::Bramble;
  engine::TypeRegistry::Global()
      .Register<Bramble>("Bramble")
      .Field("platformStyle", &Bramble::platformStyle)
      .Field("SortOrder", &Bramble::SortOrder);
  const auto destroyObject = &BrambleWindow::DestroyObject;
  RegisterWindow<Vintrel::Bramble::Core::BrambleAndroid>("BrambleAndroid", destroyObject);
  RegisterWindow<BrambleIOS>("BrambleIOS", destroyObject);
  RegisterWindow<BrambleWindows>("BrambleWindows", destroyObject);
}
