// AdmobInterstital: the interstitial's load and show, and the reload after a close.
#include "ads/AdmobInterstital.h"

#include "ads/AdManager.h"
#include "engine/reflect/TypeRegistry.h"

// Keeps an interstitial in stock: Init requests the first, Show presents it if it is loaded, and
// the close handler requests the next. Each step passes through the same gate, so nothing loads or
// shows until the SDK is ready and the format is enabled.
bool AdmobInterstital::GateOpen() { return AdManager::GateOpen(&AdManager::interstitialAdsEnabled); }

void AdmobInterstital::Init() {
  if (GateOpen()) LoadAd();
}

void AdmobInterstital::LoadAd() {
  if (!GateOpen()) return;
  // Replaces and destroys the previous ad object. Instance() cannot be null here because the gate
  // has just been passed.
  interstitial = std::make_unique<ads::sdk::InterstitialAd>(AdManager::Instance()->androidInterstitalId);
  interstitial->OnAdLoaded.Subscribe([this] { HandleOnAdLoaded(); });
  interstitial->OnAdFailedToLoad.Subscribe([this](const ads::sdk::LoadAdError& e) { HandleOnAdFailedToLoad(e); });
  interstitial->OnAdOpening.Subscribe([this] { HandleOnAdOpening(); });
  interstitial->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
  interstitial->LoadAd(AdManager::BuildAdRequest());
}

void AdmobInterstital::Show() {
  if (GateOpen() && interstitial && interstitial->IsLoaded()) interstitial->Show();
}

// AdManager asks this before it raises the loading overlay; a closed gate counts as not loaded.
bool AdmobInterstital::IsLoaded() { return GateOpen() && interstitial && interstitial->IsLoaded(); }

void AdmobInterstital::HandleOnAdLoaded() {}

void AdmobInterstital::HandleOnAdFailedToLoad(const ads::sdk::LoadAdError&) {}

void AdmobInterstital::HandleOnAdOpening() {}

void AdmobInterstital::HandleOnAdClosed() { LoadAd(); }

void AdmobInterstital::Describe(engine::TypeBuilder<AdmobInterstital>& type) {
  type.Method("Init", &AdmobInterstital::Init)
      .Method("LoadAd", &AdmobInterstital::LoadAd)
      .Method("Show", &AdmobInterstital::Show);
}
