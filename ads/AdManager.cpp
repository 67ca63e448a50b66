// AdManager: creation, the consent flow, the start of the ad SDK and the operations that reach the
// ad components.
#include "ads/AdManager.h"

#include "ads/AdmobAdRewarded.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobInterstital.h"
#include "ads/AdmobOpenAds.h"
#include "ads/sdk/AdSdk.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Image.h"

namespace {

// Carries the app from the consent question to running ads. Awake builds the ad components and
// loads the saved choices; InitialiseAds then either starts the SDK or opens a consent panel,
// whose exit starts it. The SDK's completion callback sets adsEnabled, which opens the gate the
// components test before they load or show. The static operations look up the singleton and pass
// the call to its components, while the components come back here for the gate, their settings and
// each ad request.
constexpr const char* kConsentSetKey = "ConsentSet";
constexpr const char* kTargetedAdsKey = "TargetedAdsOn";

// Logs on each call that finds no store and returns null, so callers test the result; a choice
// then lasts in memory but is not saved.
engine::PreferenceStore* Store() {
  auto* store = engine::Service<engine::PreferenceStore>();
  if (!store) engine::Log::Error("AdManager: no preference store");
  return store;
}

template <class C>
C* MakeChild(const char* name, engine::SceneObject* parent) {
  return engine::SceneObject::Create(name, parent)->AddComponent<C>();
}

}  // namespace

// A manager whose object is already marked destroyed counts as gone, even while _instance still
// points to it. That lets a new manager take the place before the old one's OnDestroy has run.
AdManager* AdManager::Instance() {
  AdManager* instance = _instance;
  if (instance && instance->gameObject() && instance->gameObject()->destroyed()) return nullptr;
  return instance;
}

void AdManager::Awake() {
  if (!Instance()) _instance = this;
  engine::DontDestroyOnLoad(gameObject());
  // The components become children of this object. The plain pointers kept here are used without
  // null checks later, so they must be set before an operation reaches them.
  admobBanner = MakeChild<AdmobBanner>("AdmobBanner", gameObject());
  admobInterstitial = MakeChild<AdmobInterstital>("AdmobInterstitial", gameObject());
  admobAdRewarded = MakeChild<AdmobAdRewarded>("AdmobRewarded", gameObject());
  admobOpenAd = MakeChild<AdmobOpenAds>("AdmobOpenAd", gameObject());

  consentPanel = RequireChild("CanvasConsentPanel");
  kidsConsentPanel = RequireChild("CanvasConsentPanelKids");
  adLoading = RequireChild("CanvasAdLoading");
  // The path steps down through nested children. If the toggle is missing, btnAdsToggle stays null
  // and SetTargetAdsToggle does nothing.
  if (auto* toggle = RequireChild("CanvasConsentPanel/PanelDimmer/PanelContent/ImageToggleAds"))
    btnAdsToggle = toggle->GetComponent<engine::Image>();
  spToggleOff = LoadPicture("Vintrel/privacyToggleOff");
  spToggleOn = LoadPicture("Vintrel/privacyToggleOn");

  // The panels start hidden, however the scene saved them; a null entry is one RequireChild has
  // already logged.
  for (auto* panel : {consentPanel, kidsConsentPanel, adLoading})
    if (panel) panel->SetActive(false);

  if (auto* store = Store()) {
    // The defaults describe a first run: no consent recorded (0), targeted ads on (1). A stored
    // value replaces what the scene set in _tagetAdsOn.
    wasInitialConsentSet = store->GetInt(kConsentSetKey, 0) != 0;
    _tagetAdsOn = store->GetInt(kTargetedAdsKey, 1) != 0;
    targetAdsOn = _tagetAdsOn;
  }
}

void AdManager::OnDestroy() {
  // Clears the pointer if it is still this manager's, so the end of a second or replaced manager
  // leaves the current one in place.
  if (_instance.get() == this) _instance = nullptr;
}

// A missing child is logged and returned as null rather than stopping Awake, so users of these
// pointers test them first.
engine::SceneObject* AdManager::RequireChild(std::string_view path) const {
  if (auto* found = transform().Find(path)) return &found->gameObject();
  engine::Log::Error("AdManager: the scene has no \"" + std::string(path) + "\" under " + gameObject()->path());
  return nullptr;
}

// A failed load is logged and gives an empty sprite, so a missing picture does not break off
// Awake.
engine::Sprite AdManager::LoadPicture(std::string_view path) const {
  try {
    if (auto* resources = engine::Service<engine::Resources>()) return resources->LoadSprite(path);
  } catch (const engine::ResourceError& e) {
    engine::Log::Error(std::string("AdManager: ") + e.what());
  }
  return {};
}

// ---- Consent ----------------------------------------------------------------------------------

void AdManager::InitialiseAds() {
  auto* self = Instance();
  if (!self) return;
  if (self->wasInitialConsentSet) self->InitAdmob();
  else self->ShowConsentPanel();
}

void AdManager::ShowConsentPanel() {
  // The general panel offers the targeted-ads toggle, so its picture is brought in line with the
  // current choice. The kids path below offers no choice: it tags requests as child-directed and
  // turns targeted ads off.
  if (!kidsDirected) {
    if (consentPanel) consentPanel->SetActive(true);
    SetTargetAdsToggle();
    return;
  }
  if (kidsConsentPanel) kidsConsentPanel->SetActive(true);
  ads::sdk::AdSdk::SetRequestConfiguration(ads::sdk::RequestConfigurationBuilder()
                                               .SetTagForChildDirectedTreatment(ads::sdk::ChildDirectedTag::True)
                                               .Build());
  // This also writes 0 to the store, so the next run starts with targeted ads off.
  DisableTargetedAds();
}

void AdManager::HideConsentPanel() {
  if (auto* self = Instance(); self && self->consentPanel) self->consentPanel->SetActive(false);
}

void AdManager::EnableTargetedAds() {
  auto* self = Instance();
  if (!self) return;
  // The instance copy, the static flag and the stored value change together; BuildAdRequest reads
  // the static one.
  self->_tagetAdsOn = true;
  targetAdsOn = true;
  if (auto* store = Store()) store->SetInt(kTargetedAdsKey, 1);
}

void AdManager::DisableTargetedAds() {
  auto* self = Instance();
  if (!self) return;
  self->_tagetAdsOn = false;
  targetAdsOn = false;
  if (auto* store = Store()) store->SetInt(kTargetedAdsKey, 0);
}

// The picture is refreshed after the flip because it is chosen from the new value. With
// targetAdsOn true, one call stores 0, shows the off picture and makes later requests carry "npa".
void AdManager::ToggleTargetedAds() {
  if (targetAdsOn) DisableTargetedAds();
  else EnableTargetedAds();
  SetTargetAdsToggle();
}

void AdManager::SetTargetAdsToggle() {
  if (btnAdsToggle) btnAdsToggle->sprite = targetAdsOn ? spToggleOn : spToggleOff;
}

// Starts the SDK, closes whichever panel is open and records the consent, so that the next
// InitialiseAds goes straight to InitAdmob.
void AdManager::ExitConsentPanel() {
  InitAdmob();
  for (auto* panel : {consentPanel, kidsConsentPanel})
    if (panel) panel->SetActive(false);
  wasInitialConsentSet = true;
  if (auto* store = Store()) store->SetInt(kConsentSetKey, 1);
}

void AdManager::InitAdmob() {
  // The callback captures a raw this, so it tests the token first; the token expires together with
  // the manager.
  std::weak_ptr<int> alive = alive_;
  ads::sdk::AdSdk::Initialize([this, alive](const ads::sdk::InitializationStatus& status) {
    if (alive.lock()) HandleInitCompleteAction(status);
  });
}

void AdManager::HandleInitCompleteAction(const ads::sdk::InitializationStatus&) {
  // Must come before the Init calls: each of them tests GateOpen, which reads adsEnabled, and
  // would return without loading while it is false.
  adsEnabled = true;
  admobBanner->Init();
  admobInterstitial->Init();
  admobAdRewarded->Init();
  admobOpenAd->Init();
  // Raised last, so that subscribers find the components already initialised.
  if (OnAdsInitialised->HasSubscribers()) OnAdsInitialised->Raise();
}

// The member pointer lets each component name its own enable flag. A true result also means the
// singleton exists, which is why the components' LoadAd methods use Instance() without a null
// check.
bool AdManager::GateOpen(bool AdManager::*enabled) {
  const auto* manager = Instance();
  return manager && manager->*enabled && adsEnabled;
}

ads::sdk::AdRequest AdManager::BuildAdRequest() {
  ads::sdk::AdRequest::Builder builder;
  // The choice is read when the request is built, so a toggle affects later loads; an ad already
  // loaded was requested under the earlier choice.
  if (!targetAdsOn) builder.AddExtra("npa", "1");
  return builder.Build();
}

// ---- The ad components ------------------------------------------------------------------------

void AdManager::ShowBannerAd() {
  if (auto* self = Instance()) self->_ShowBanner();
}
void AdManager::HideBannerAd() {
  if (auto* self = Instance()) self->_HideBanner();
}
void AdManager::ReloadBannerAd() {
  if (auto* self = Instance()) self->_ReloadBannerAd();
}
void AdManager::ShowRewardAd() {
  if (auto* self = Instance()) self->_ShowRewardAd();
}
bool AdManager::IsRewardAdAvail() {
  auto* self = Instance();
  return self && self->_IsRewardAdAvail();
}

// These forwarders make no checks because each component tests its own gate: before the SDK is
// ready, showing does nothing and the availability query answers false.
void AdManager::_ShowBanner() { admobBanner->Show(); }
void AdManager::_HideBanner() { admobBanner->Hide(); }
void AdManager::_ReloadBannerAd() { admobBanner->LoadAd(); }
void AdManager::_ShowRewardAd() { admobAdRewarded->Show(); }
bool AdManager::_IsRewardAdAvail() { return admobAdRewarded->IsRewardAdAvail(); }

void AdManager::ShowInterstialAd(bool adLoading, float delay) {
  auto* self = Instance();
  if (!self) return;
  // The parameter adLoading asks for the overlay path; it is not the overlay object of the same
  // name.
  if (adLoading) self->_ShowInterstialAd(delay);
  else if (self->admobInterstitial->IsLoaded()) self->admobInterstitial->Show();
}

void AdManager::_ShowInterstialAd(float delay) {
  // Tested before the overlay appears, so the player does not wait behind it for an ad that is not
  // there. With an ad loaded, a delay of 1.5 shows the overlay for 1.5 seconds first, and a delay
  // of 0 shows the ad at once.
  if (!admobInterstitial->IsLoaded()) return;
  if (delay > 0) {
    if (adLoading) adLoading->SetActive(true);
    _showIntAd(delay);
  } else {
    admobInterstitial->Show();
  }
}

void AdManager::_showIntAd(float delay) { StartRoutine(ShowIntAdAfter(delay)); }

engine::Routine AdManager::ShowIntAdAfter(float delay) {
  co_await engine::WaitForSeconds{delay};
  // Show tests the gate and the loaded state again, since either may have changed during the wait.
  // The overlay is taken down afterwards whether or not an ad appeared.
  admobInterstitial->Show();
  if (adLoading) adLoading->SetActive(false);
}

// Scene data refers to members by these strings, so a string must keep its exact spelling,
// "_tagetAdsOn" included, or existing scenes lose the setting or button binding.
void AdManager::Describe(engine::TypeBuilder<AdManager>& type) {
  type.Field("_tagetAdsOn", &AdManager::_tagetAdsOn)
      .Field("kidsDirected", &AdManager::kidsDirected)
      .Field("bannerAdsEnabled", &AdManager::bannerAdsEnabled)
      .Field("androidBannerId", &AdManager::androidBannerId)
      .Field("iosBannerId", &AdManager::iosBannerId)
      .Field("bannerPos", &AdManager::bannerPos)
      .Field("showAdRightAway", &AdManager::showAdRightAway)
      .Field("interstitialAdsEnabled", &AdManager::interstitialAdsEnabled)
      .Field("androidInterstitalId", &AdManager::androidInterstitalId)
      .Field("iosInterstitialId", &AdManager::iosInterstitialId)
      .Field("rewardAdsEnabled", &AdManager::rewardAdsEnabled)
      .Field("androidRewardId", &AdManager::androidRewardId)
      .Field("iosRewardId", &AdManager::iosRewardId)
      .Field("openAdsEnabled", &AdManager::openAdsEnabled)
      .Field("androidOpenAdId", &AdManager::androidOpenAdId)
      .Field("iosOpenAdId", &AdManager::iosOpenAdId)
      .Field("openAdsOrientation", &AdManager::openAdsOrientation)
      .Method("ShowConsentPanel", &AdManager::ShowConsentPanel)
      .Method("ToggleTargetedAds", &AdManager::ToggleTargetedAds)
      .Method("ExitConsentPanel", &AdManager::ExitConsentPanel)
      .Method("InitAdmob", &AdManager::InitAdmob)
      .Method("_ShowBanner", &AdManager::_ShowBanner)
      .Method("_HideBanner", &AdManager::_HideBanner)
      .Method("_ReloadBannerAd", &AdManager::_ReloadBannerAd)
      .Method("_ShowRewardAd", &AdManager::_ShowRewardAd)
      .Method("_ShowInterstialAd", &AdManager::_ShowInterstialAd);
}
