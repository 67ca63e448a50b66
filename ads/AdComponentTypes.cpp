// The ad components in the type registry, under their class names; each describes itself.
#include "ads/AdComponentTypes.h"

#include "ads/AdLoadingPanel.h"
#include "ads/AdManager.h"
#include "ads/AdmobAdRewarded.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobInterstital.h"
#include "ads/AdmobOpenAds.h"
#include "engine/reflect/TypeRegistry.h"

void RegisterAdTypes() {
  auto& registry = engine::TypeRegistry::Global();
  registry.Register<AdManager>("AdManager");
  registry.Register<AdLoadingPanel>("AdLoadingPanel");
  registry.Register<AdmobBanner>("AdmobBanner");
  registry.Register<AdmobInterstital>("AdmobInterstital");
  registry.Register<AdmobAdRewarded>("AdmobAdRewarded");
  registry.Register<AdmobOpenAds>("AdmobOpenAds");
}
