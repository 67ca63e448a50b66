// The entry of our ad SDK layer: the network in use, initialisation with a completion callback,
// the request configuration (the child-directed tag), and the app-state notifications, which the
// window's focus and minimising feed (through the input module's focus). Its state lives on the
// current engine context, so a second runtime in the process starts from nothing. Without a
// network every initialisation waits for ever and the app runs without ads. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "ads/sdk/AdNetwork.h"
#include "ads/sdk/AdTypes.h"
#include "engine/core/Event.h"

namespace ads::sdk {

class AdSdk {
 public:
  // The network every later call goes to (null: none). The context keeps it until it goes.
  static void UseNetwork(std::shared_ptr<AdNetwork> network);
  static AdNetwork* Network();

  // Starts the network; `onComplete` follows on the main thread once it is ready.
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  static bool IsInitialized();

  // Every request made afterwards carries this configuration.
  static void SetRequestConfiguration(const RequestConfiguration& config);
  static RequestConfiguration GetRequestConfiguration();
  // How many times SetRequestConfiguration was called in this context.
  static int requestConfigurationsSet();
};

// App states as the platform reports them: Background when the window loses the focus or is
// minimised, Foreground when it has the focus again. Subscribers hear each change on the main
// thread, at the posted-callback step of the frame that read it.
class AppStateNotifier {
 public:
  using Handle = engine::Event<AppState>::Handle;
  static Handle Subscribe(std::function<void(AppState)> listener);
  static void Unsubscribe(Handle handle);
  static bool HasSubscribers();
};

}  // namespace ads::sdk
