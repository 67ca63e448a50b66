// The pop-up library's entries in the type registry, under their class names; each class
// describes its own fields and methods. Main thread, at start-up.
#include "popup/PopupTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiTypes.h"
#include "popup/Bramble.h"
#include "popup/BrambleAndroid.h"
#include "popup/BrambleIOS.h"
#include "popup/BrambleWindows.h"

void RegisterPopupTypes() {
  engine::RegisterUiTypes();
  auto& registry = engine::TypeRegistry::Global();
  registry.Register<Vintrel::Bramble::Bramble>("Bramble");
  // Each window class under its own name, so that its template can name it.
  registry.Register<Vintrel::Bramble::Core::BrambleAndroid>("BrambleAndroid");
  registry.Register<BrambleIOS>("BrambleIOS");
  registry.Register<BrambleWindows>("BrambleWindows");
}
