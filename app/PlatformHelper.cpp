// PlatformHelper: the singleton and the version of the selected store.
#include "app/PlatformHelper.h"

#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"


void PlatformHelper::Awake() {
  if (!_instance) {
    _instance = this;
  } else if (_instance != this) {
    engine::Destroy(gameObject());
    return;
  }
  engine::DontDestroyOnLoad(gameObject());
}

void PlatformHelper::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

std::optional<std::string> PlatformHelper::getVersion() {
  const PlatformHelper* p = _instance;
  if (!p) return std::nullopt;
  switch (p->platform) {
    case Platform::GOOGLE: return p->googleVersion;
    case Platform::AMAZON: return p->amazonVersion;
    case Platform::APPLETV: return p->tvosVersion;
    case Platform::IOS: return p->iosVersion;
    case Platform::WINDOWS_STORE: return p->windowsVersion;
    default: return std::nullopt;
  }
}

void PlatformHelper::Describe(engine::TypeBuilder<PlatformHelper>& type) {
  using P = PlatformHelper;
  type.Field("btn1", &P::btn1)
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
}
