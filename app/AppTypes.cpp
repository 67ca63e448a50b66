// The app's components in the type registry, under their class names; each class describes its
// own fields and methods.
#include "app/AppTypes.h"

#include "ads/AdComponentTypes.h"
#include "app/BoardGrid.h"
#include "app/BoardKeys.h"
#include "app/BoardTabs.h"
#include "app/BoardWatch.h"
#include "app/ButtonSoundEffect.h"
#include "app/ButtonToggle.h"
#include "app/FocusFrame.h"
#include "app/GameController.h"
#include "app/IconMenu.h"
#include "app/OutputPicker.h"
#include "app/PanelIcons.h"
#include "app/PanelOptions.h"
#include "app/PlatformHelper.h"
#include "app/PlayingRing.h"
#include "app/RemoteConfig.h"
#include "app/SliderFill.h"
#include "app/TextLink.h"
#include "app/examples/MusicExample.h"
#include "app/examples/SFXExamples.h"
#include "engine/reflect/TypeRegistry.h"
#include "popup/PopupTypes.h"
#include "services/ServicesTypes.h"
#include "sound/SoundTypes.h"

// Fills the global type registry with the component classes that can be made by name. The sound,
// pop-up, ad and services groups register themselves through their own functions first, then the
// app's own classes are added one by one. A component missing from both paths cannot be found
// under its name, so a new app class needs its line here before a scene file uses it.
void RegisterAppTypes() {
  RegisterSoundTypes();
  RegisterPopupTypes();
  RegisterAdTypes();
  RegisterServicesTypes();
  auto& registry = engine::TypeRegistry::Global();
  // The text is the name scene files use, separate from the C++ name: changing it breaks scenes
  // that hold the old one.
  registry.Register<GameController>("GameController");
  registry.Register<PanelIcons>("PanelIcons");
  registry.Register<PlatformHelper>("PlatformHelper");
  registry.Register<ButtonSoundEffect>("ButtonSoundEffect");
  registry.Register<PlayingRing>("PlayingRing");
  registry.Register<RemoteConfig>("RemoteConfig");
  registry.Register<PanelOptions>("PanelOptions");
  registry.Register<ButtonToggle>("ButtonToggle");
  registry.Register<TextLink>("TextLink");
  registry.Register<SliderFill>("SliderFill");
  registry.Register<BoardKeys>("BoardKeys");
  registry.Register<FocusFrame>("FocusFrame");
  registry.Register<IconMenu>("IconMenu");
  registry.Register<BoardTabs>("BoardTabs");
  registry.Register<BoardWatch>("BoardWatch");
  registry.Register<BoardGrid>("BoardGrid");
  registry.Register<OutputPicker>("OutputPicker");
  // Registered without its namespaces, so the short name must stay distinct among all registered
  // types.
  registry.Register<Vintrel::Tonwick::MusicExample>("MusicExample");
  registry.Register<Vintrel::Tonwick::SFXExamples>("SFXExamples");
}
