// The favourites toggle with 1,000 favourites, the store's commit included: the app's store,
// which commits every change of a frame in one transaction, against a baseline store that
// commits every key write on its own. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/PanelIcons.h"
#include "app/Prefs.h"
#include "bench/BenchMain.h"
#include "bench/BenchTable.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"

namespace {

constexpr int kFavourites = 1000;

void ToggleWithCommit(benchmark::State& state, engine::CommitMode mode) {
  const auto dir = std::filesystem::temp_directory_path() / ("soundboard-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = (dir / (mode == engine::CommitMode::PerFrame ? "frame.db" : "write.db")).string();
  std::filesystem::remove(file);
  engine::Log::SetLevel(engine::LogLevel::Off);
  engine::Context context;
  engine::Engine engine;
  auto store = engine::PreferenceStore::OpenFile(file, mode);
  context.Provide(store.get());
  for (int i = 0; i < kFavourites; ++i) PanelIcons::favIcons->push_back("icon" + std::to_string(i));
  Prefs::SaveFavIcons();
  store->CommitPending();
  auto* panel = engine::SceneObject::Create("MainUI")->AddComponent<PanelIcons>();

  for (auto _ : state) {
    // Removing the first favourite shifts every later one down a key: the whole list is
    // written back, then committed. (No grid here: that cost is measured on its own.)
    const std::string first = PanelIcons::favIcons->front();
    panel->ToggleFavsIcon(first);
    store->CommitPending();
    state.PauseTiming();
    PanelIcons::favIcons->push_back(first);
    state.ResumeTiming();
  }
  state.counters["transactions/toggle"] =
      benchmark::Counter(static_cast<double>(store->transactionCount()) / static_cast<double>(state.iterations() + 1));
  context.Withdraw(store.get());
  store.reset();
  std::filesystem::remove_all(dir);
}

void BM_ToggleOneTransaction(benchmark::State& state) { ToggleWithCommit(state, engine::CommitMode::PerFrame); }
void BM_ToggleBaselineCommitEveryWrite(benchmark::State& state) {
  ToggleWithCommit(state, engine::CommitMode::PerWrite);
}

BENCHMARK(BM_ToggleOneTransaction)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_ToggleBaselineCommitEveryWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(bench::kRepetitions);

// Prints baseline / ours after the table.
class RatioReporter : public bench::SampleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = Times("BM_ToggleOneTransaction"), baseline = Times("BM_ToggleBaselineCommitEveryWrite");
    if (ours.empty() || baseline.empty()) return;
    const double o = bench::MedianOf(ours), b = bench::MedianOf(baseline);
    std::printf(
        "favourites toggle with %d favourites, commit included: %.3f ms; baseline (a commit per write) %.3f "
        "ms; baseline/ours = %.1fx (medians)\n",
        kFavourites, o, b, b / o);
    const auto transactions = Counter("BM_ToggleOneTransaction", "transactions/toggle");
    char budget[160];
    std::snprintf(budget, sizeof budget,
                  "favourites toggle, 1,000 favourites, commit included, %.0f transaction(s) (budget: under 5 ms, one "
                  "transaction)",
                  bench::MedianOf(transactions));
    bench::PairedRow(budget, "%.3f ms", ours, baseline, "a commit per key write");
  }
};

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<RatioReporter>(argc, argv); }
