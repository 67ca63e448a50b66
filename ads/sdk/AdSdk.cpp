// The SDK's state on the context: the network, whether it is initialised, the request
// configuration, and the app-state listeners fed from the input module's focus.
#include "ads/sdk/AdSdk.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputModule.h"

namespace ads::sdk {
namespace {

struct SdkState {
  std::shared_ptr<AdNetwork> network;
  bool initialized = false;
  bool warnedNoNetwork = false;
  RequestConfiguration config;
  int configurationsSet = 0;
  engine::Event<AppState> appState;
  engine::InputModule* focusSource = nullptr;  // the input module whose focus feeds appState
};

const engine::PerContext<SdkState> gSdk;

// Focus changes become app states at the posted-callback step; the state is looked up again then,
// so a notification that outlives its context goes nowhere.
void FollowFocus(SdkState& sdk) {
  auto* input = engine::Service<engine::InputModule>();
  if (!input || input == sdk.focusSource) return;
  sdk.focusSource = input;
  input->focusChanged.Subscribe([](bool focused) {
    auto* engine = engine::Service<engine::Engine>();
    if (!engine) return;
    const AppState state = focused ? AppState::Foreground : AppState::Background;
    engine->Post([state] {
      if (engine::Context::Current()) gSdk->appState.Raise(state);
    });
  });
}

}  // namespace

void AdSdk::UseNetwork(std::shared_ptr<AdNetwork> network) { gSdk->network = std::move(network); }

AdNetwork* AdSdk::Network() {
  // Ad objects let go of their ads as they go, which may be after the context in a test.
  return engine::Context::Current() ? gSdk->network.get() : nullptr;
}

void AdSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  SdkState& sdk = gSdk.get();
  if (!sdk.network) {
    if (!sdk.warnedNoNetwork) engine::Log::Info("Ads: no ad network in this run; ads stay off");
    sdk.warnedNoNetwork = true;
    return;
  }
  sdk.network->Initialize([onComplete = std::move(onComplete)] {
    gSdk->initialized = true;
    if (onComplete) onComplete(InitializationStatus{true});
  });
}

bool AdSdk::IsInitialized() { return gSdk->initialized; }

void AdSdk::SetRequestConfiguration(const RequestConfiguration& config) {
  gSdk->config = config;
  ++gSdk->configurationsSet;
}

RequestConfiguration AdSdk::GetRequestConfiguration() { return gSdk->config; }

int AdSdk::requestConfigurationsSet() { return gSdk->configurationsSet; }

AppStateNotifier::Handle AppStateNotifier::Subscribe(std::function<void(AppState)> listener) {
  SdkState& sdk = gSdk.get();
  FollowFocus(sdk);
  return sdk.appState.Subscribe(std::move(listener));
}

void AppStateNotifier::Unsubscribe(Handle handle) { gSdk->appState.Unsubscribe(handle); }

bool AppStateNotifier::HasSubscribers() { return gSdk->appState.HasSubscribers(); }

}  // namespace ads::sdk
