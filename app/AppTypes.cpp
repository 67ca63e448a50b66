// The app's component descriptions: fields in declaration order, methods bound from the scene.
#include "app/AppTypes.h"

#include "app/ButtonSoundEffect.h"
#include "app/GameController.h"
#include "app/PanelIcons.h"
#include "app/PlatformHelper.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "popup/PopupTypes.h"
#include "sound/SoundTypes.h"

void RegisterAppTypes() {
  RegisterSoundTypes();
  RegisterPopupTypes();
  auto& registry = engine::TypeRegistry::Global();
  registry.Register<GameController>("GameController")
      .Field("panelIconsViewPort", &GameController::panelIconsViewPort)
      .Field("optionsPullout", &GameController::optionsPullout);
  registry.Register<PanelIcons>("PanelIcons")
      .Field("buttons1", &PanelIcons::buttons1)
      .Field("iconsRow", &PanelIcons::iconsRow)
      .Field("panelIcons", &PanelIcons::panelIcons)
      .Field("exitFavsIcon", &PanelIcons::exitFavsIcon)
      .Field("displayFavsIcon", &PanelIcons::displayFavsIcon)
      .Field("textInfo", &PanelIcons::textInfo)
      .Method("ToggleFavsIcon", &PanelIcons::ToggleFavsIcon)
      .Method("LoadFavIcons", &PanelIcons::LoadFavIcons)
      .Method("DisplayFavIcons", &PanelIcons::DisplayFavIcons)
      .Method("ExitFavIcons", &PanelIcons::ExitFavIcons);
  using P = PlatformHelper;
  registry.Register<P>("PlatformHelper")
      .Field("btn1", &P::btn1)
      .Field("btn2", &P::btn2)
      .Field("platform", &P::platform)
      .Field("setAndroidTVCompatibility", &P::setAndroidTVCompatibility)
      .Field("AndroidTVIsGame", &P::AndroidTVIsGame)
      .Field("amazonPackageId", &P::amazonPackageId)
      .Field("amazonVersion", &P::amazonVersion)
      .Field("amazonVersionCode", &P::amazonVersionCode)
      .Field("amazonNotes", &P::amazonNotes)
      .Field("googlePackageId", &P::googlePackageId)
      .Field("googleVersion", &P::googleVersion)
      .Field("googleVersionCode", &P::googleVersionCode)
      .Field("googleNotes", &P::googleNotes)
      .Field("tvosBundleId", &P::tvosBundleId)
      .Field("tvosVersion", &P::tvosVersion)
      .Field("tvosBuild", &P::tvosBuild)
      .Field("tvosNotes", &P::tvosNotes)
      .Field("iosBundleId", &P::iosBundleId)
      .Field("iosVersion", &P::iosVersion)
      .Field("iosBuild", &P::iosBuild)
      .Field("iosNotes", &P::iosNotes)
      .Field("windowsVersion", &P::windowsVersion)
      .Field("windowsBuild", &P::windowsBuild)
      .Field("windwsNotes", &P::windwsNotes)
      .Field("unusedEnd", &P::unusedEnd)
      .Method("PlatformChanged", &P::PlatformChanged)
      .Method("SettingsChanged", &P::SettingsChanged)
      .Method("UpdatePlayerSettings", &P::UpdatePlayerSettings);
  registry.Register<ButtonSoundEffect>("ButtonSoundEffect")
      .Field("iconToAnimate", &ButtonSoundEffect::iconToAnimate)
      .Field("audioClipToPlay", &ButtonSoundEffect::audioClipToPlay)
      .Method("Fire", &ButtonSoundEffect::Fire);
}
