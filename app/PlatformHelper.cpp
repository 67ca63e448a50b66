// PlatformHelper: the singleton and the version of the selected store.
#include "app/PlatformHelper.h"

#include "engine/core/SceneObject.h"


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
