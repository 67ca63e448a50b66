// The services layer's state on the engine context, shared by its parts: the settings, the
// platform and sign-in flags, the services' own file, the analytics opt-out and events, and the
// fetch workers: a small pool ("sb-fetch") whose jobs post their results to the main thread. The
// workers are cancelled and joined when the engine shuts down (or the state goes), so none posts to
// an engine that is gone. Main thread only, except where marked.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/WorkerPool.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/ServicesSettings.h"

namespace services::sdk::detail {

class Workers : public engine::EngineModule {
 public:
  // Fetches running at once; more wait in the queue for a free worker.
  static constexpr int kMaxThreads = 2;

  ~Workers() override { Stop(); }
  void Shutdown() override { Stop(); }
  // Queues `work` for a worker; `work` gets the flag that asks it to stop. Nothing once stopped.
  void Start(engine::WorkerPool::Job work) { pool_.Submit(std::move(work)); }
  // Asks the running jobs to stop, drops the queued ones (they never post) and joins the workers.
  void Stop() { pool_.Stop(); }
  bool stopped() const { return pool_.stopped(); }
  std::size_t threads() const { return pool_.threads(); }

 private:
  engine::WorkerPool pool_{"sb-fetch", kMaxThreads};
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
// The services' own file (services.json in the data folder), read once; Save writes it whole. A
// known key holding a value of another type is logged and dropped, so that it reads as its default.
nlohmann::json& File();
void SaveFile();
// Makes the installation's id and keeps it in the services' file, unless it has one.
void EnsureInstallationId();
// Records a session start unless the user opted out.
void StartSession();

}  // namespace services::sdk::detail
