// The services layer's state on the engine context, shared by its parts: the settings, the
// platform and sign-in flags, the services' own file, the analytics opt-out and events, and the
// fetch workers. The workers are cancelled and joined when the engine shuts down (or the state
// goes), so none posts to an engine that is gone. Main thread only, except where marked.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/ServicesSettings.h"

namespace services::sdk::detail {

class Workers : public engine::EngineModule {
 public:
  ~Workers() override { Stop(); }
  void Shutdown() override { Stop(); }
  // Runs `work` on a thread of its own; `work` gets the flag that asks it to stop.
  void Start(std::function<void(const std::atomic<bool>&)> work);
  void Stop();
  bool stopped() const { return cancel_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::thread> threads_;
};

struct State {
  ServicesSettings settings;
  bool initialized = false;
  bool signedIn = false;
  std::string playerId;
  // The services' own file, read on first use.
  bool fileRead = false;
  nlohmann::json file = nlohmann::json::object();
  std::vector<std::string> events;
  bool sessionStarted = false;
  // Written by the workers.
  std::shared_ptr<std::atomic<bool>> reachable = std::make_shared<std::atomic<bool>>(true);
  engine::Event<const ConfigResponse&> fetchCompleted;
  nlohmann::json config = nlohmann::json::object();
  int pending = 0;
  std::unique_ptr<Workers> workers;
  engine::Engine* workersEngine = nullptr;
  ~State();
};

State& Get();
// Runs `callback` at the posted-callback step of the next frame (at once without an engine).
void Deliver(std::function<void()> callback);
// The services' own file (services.json in the data folder), read once; Save writes it whole.
nlohmann::json& File();
void SaveFile();
// Records a session start unless the user opted out.
void StartSession();

}  // namespace services::sdk::detail
