// The app's one entry to advertising: a scene component and singleton (the first one created is
// Instance; a later one is left alone). It holds the ad settings the scene sets, keeps the consent
// ("ConsentSet") and the targeted-ads choice ("TargetedAdsOn") in the preference store, shows a
// consent panel on the first run, starts the ad SDK once consent is given, owns the four ad
// components (child objects it makes at creation) and offers the static operations the rest of the
// app calls. The statics live on the engine context. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ads/sdk/AdTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/resources/Resources.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine

class AdmobBanner;
class AdmobAdRewarded;
class AdmobInterstital;
class AdmobOpenAds;

class AdManager : public engine::Behaviour {
 public:
  enum class BannerPos : std::int32_t { Top = 0, Bottom = 1 };

  // The singleton, or null before the first ad manager is created (or once it has gone).
  static AdManager* Instance();

  // Raised after the ad SDK initialised and the four ad components were initialised.
  static inline engine::PerContext<engine::Event<>> OnAdsInitialised;
  // Raised by the rewarded component: reward earned, closed without it, none loaded.
  static inline engine::PerContext<engine::Event<>> OnUserEarnedReward;
  static inline engine::PerContext<engine::Event<>> OnRewardAdNotComplete;
  static inline engine::PerContext<engine::Event<>> OnNoRewardAdAvail;
  // True once the ad SDK reported that initialisation is complete.
  static inline engine::PerContext<bool> adsEnabled{false};
  // The user wants targeted ads; false puts "npa" = "1" on every request.
  static inline engine::PerContext<bool> targetAdsOn{true};

  // Instance copy of targetAdsOn, always written with it; the value stored under "TargetedAdsOn".
  bool _tagetAdsOn = true;

  // ---- Set in the scene ----
  bool kidsDirected = false;
  bool bannerAdsEnabled = false;
  std::string androidBannerId;
  std::string iosBannerId;
  BannerPos bannerPos = BannerPos::Bottom;
  bool showAdRightAway = true;
  bool interstitialAdsEnabled = false;
  std::string androidInterstitalId;
  std::string iosInterstitialId;
  bool rewardAdsEnabled = false;
  std::string androidRewardId;
  std::string iosRewardId;
  bool openAdsEnabled = false;
  std::string androidOpenAdId;
  std::string iosOpenAdId;
  ads::sdk::ScreenOrientation openAdsOrientation = ads::sdk::ScreenOrientation::LandscapeLeft;

  static void Describe(engine::TypeBuilder<AdManager>& type);

  // ---- Static operations (on the singleton; nothing happens without one) ----
  // Starts the ad SDK when consent was recorded in an earlier run, else shows the consent panel.
  static void InitialiseAds();
  static void HideConsentPanel();
  static void EnableTargetedAds();
  static void DisableTargetedAds();
  static void ShowBannerAd();
  static void HideBannerAd();
  static void ReloadBannerAd();
  // Shows a loaded interstitial: with `adLoading`, after `delay` seconds behind the loading
  // overlay (at once for a delay of 0 or less); without it at once, the delay unused.
  static void ShowInterstialAd(bool adLoading, float delay);
  static void ShowRewardAd();
  static bool IsRewardAdAvail();
  // The request every format loads with: "npa" = "1" when targeted ads are off, else no extras.
  static ads::sdk::AdRequest BuildAdRequest();
  // The gate of a format: a singleton whose enable flag `enabled` (bannerAdsEnabled, ...) is on,
  // and the ad SDK initialised.
  static bool GateOpen(bool AdManager::*enabled);

  // ---- Instance operations ----
  void ShowConsentPanel();
  // Bound to the targeted-ads toggle of the consent panel.
  void ToggleTargetedAds();
  // Bound to the button that closes a consent panel.
  void ExitConsentPanel();
  void InitAdmob();
  void _ShowBanner();
  void _HideBanner();
  void _ReloadBannerAd();
  void _ShowRewardAd();
  bool _IsRewardAdAvail();
  void _ShowInterstialAd(float delay);

  // For tests and the components.
  bool consentRecorded() const { return wasInitialConsentSet; }
  AdmobBanner* banner() const { return admobBanner; }
  AdmobInterstital* interstitial() const { return admobInterstitial; }
  AdmobAdRewarded* rewarded() const { return admobAdRewarded; }
  AdmobOpenAds* openAds() const { return admobOpenAd; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::PerContext<AdManager*> _instance{nullptr};

  void SetTargetAdsToggle();
  void _showIntAd(float delay);
  engine::Routine ShowIntAdAfter(float delay);
  void HandleInitCompleteAction(const ads::sdk::InitializationStatus& status);
  // A child of this object by path, or null with an error in the log naming it.
  engine::SceneObject* RequireChild(std::string_view path) const;
  engine::Sprite LoadPicture(std::string_view path) const;

  bool wasInitialConsentSet = false;
  AdmobBanner* admobBanner = nullptr;
  AdmobAdRewarded* admobAdRewarded = nullptr;
  AdmobInterstital* admobInterstitial = nullptr;
  AdmobOpenAds* admobOpenAd = nullptr;
  engine::SceneObject* consentPanel = nullptr;
  engine::SceneObject* kidsConsentPanel = nullptr;
  engine::SceneObject* adLoading = nullptr;
  engine::Image* btnAdsToggle = nullptr;
  engine::Sprite spToggleOff;
  engine::Sprite spToggleOn;
  // The SDK's callbacks hold this weakly: one that arrives after the manager went does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

constexpr auto EnumNames(AdManager::BannerPos) {
  using B = AdManager::BannerPos;
  return std::to_array<std::pair<std::string_view, B>>({{"Top", B::Top}, {"Bottom", B::Bottom}});
}

namespace ads::sdk {
constexpr auto EnumNames(ScreenOrientation) {
  using O = ScreenOrientation;
  return std::to_array<std::pair<std::string_view, O>>({{"Portrait", O::Portrait},
                                                        {"PortraitUpsideDown", O::PortraitUpsideDown},
                                                        {"LandscapeLeft", O::LandscapeLeft},
                                                        {"LandscapeRight", O::LandscapeRight}});
}
}  // namespace ads::sdk
