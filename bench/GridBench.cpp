// The icon grid's costs on the headless app. Builds: the favourites grid of 100, 1,000 and 10,000
// icons made and laid out, to show that the cost grows with the icon count and no faster, and the
// layout of 1,000 alone. Frames: what the UI does each frame (the layout pass, the draw list and a
// raycast under the pointer) on a board of 10,000 icons against the default board of 18 in the
// same run, once with nothing changed and once with the content scrolled by a unit. A whole frame
// of the default board, drawn off-screen, with 16 icons playing and their rings shown against the
// same plays with the rings off. Prints the ratios of the medians after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "app/ButtonSoundEffect.h"
#include "app/PanelIcons.h"
#include "app/PlayingRing.h"
#include "bench/BenchMain.h"
#include "bench/BenchTable.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/HeadlessVideo.h"
#include "sound/Tonwick.h"

namespace {

constexpr int kDefaultBoard = 18;

// The headless app on the default scene, its grid built once the first load has run.
class Board {
 public:
  Board() {
    engine::Log::SetLevel(engine::LogLevel::Off);
    RegisterAppTypes();
    runtime_ = std::make_unique<engine::Runtime>();
    runtime_->LoadScene("soundboard");
    runtime_->RunFor(0.3);
    auto* main = engine::SceneObject::Find("MainUI");
    panel_ = main->GetComponent<PanelIcons>();
    content_ = main->transform().Find("Viewport/Content")->gameObject().GetComponent<engine::RectTransform>();
    for (const auto& icon : content_->gameObject()->children()[0]->children()) names_.push_back(icon->name());
  }

  // The favourites grid of `icons` icons, the built-in ones over and over, laid out.
  void Build(int icons) {
    Make(icons);
    Layout();
  }
  // The same grid, not laid out yet.
  void Make(int icons) {
    auto& favourites = *PanelIcons::favIcons;
    favourites.clear();
    for (int i = 0; i < icons; ++i) favourites.push_back(names_[static_cast<std::size_t>(i) % names_.size()]);
    panel_->LoadFavIcons();
  }
  void Layout() { runtime_->ui().Layout(); }
  // Takes the grid down and frees it (a frame frees what was destroyed).
  void Clear() {
    PanelIcons::favIcons->clear();
    panel_->LoadFavIcons();
    runtime_->RunFrame();
  }
  int IconCount() const {
    int n = 0;
    for (const auto& row : content_->gameObject()->children()) n += static_cast<int>(row->children().size());
    return n;
  }

  // The UI's work of one frame, less the drawing itself: layout, draw list, raycast.
  std::size_t Frame() {
    auto& ui = runtime_->ui();
    ui.Layout();
    const auto items = ui.BuildDrawList();
    const auto* hit = engine::EventDispatcher::current()->Raycast(pointer_);
    return items.size() + (hit ? 1 : 0);
  }
  // A whole frame of the engine (updates, routines, the offline mix, layout) and its drawing on the
  // off-screen screen, as a window draws it.
  std::size_t WholeFrame(engine::HeadlessVideo& video) {
    runtime_->RunFrame();
    const auto items = runtime_->ui().BuildDrawList();
    video.Draw(items);
    return items.size();
  }
  // Loops the clips of the first `count` icons of the default board; with `rings` off their
  // PlayingRings are disabled and show nothing, so only the rings' work differs.
  void PlayLoops(int count, bool rings) {
    int started = 0;
    for (const auto& row : content_->gameObject()->children())
      for (const auto& icon : row->children()) {
        if (started == count) break;
        auto* ring = icon->GetComponent<PlayingRing>();
        if (ring && !rings) ring->SetEnabled(false);
        if (const auto* sound = icon->GetComponent<ButtonSoundEffect>(); sound && sound->audioClipToPlay) {
          Vintrel::Tonwick::Tonwick::PlaySFX(sound->audioClipToPlay, Vintrel::Tonwick::Tonwick::LoopAudio::On);
          ++started;
        }
      }
  }
  void Scroll(float dy) { content_->anchoredPosition.y += dy; }
  void SetPointer(engine::Vector2 p) { pointer_ = p; }
  engine::Rect ViewportRect() const { return engine::RectTransform::RectOf(*content_->gameObject()->parent()); }

 private:
  std::unique_ptr<engine::Runtime> runtime_;
  PanelIcons* panel_ = nullptr;
  engine::RectTransform* content_ = nullptr;
  std::vector<std::string> names_;
  engine::Vector2 pointer_;
};

void BM_GridBuild(benchmark::State& state) {
  Board board;
  const int icons = static_cast<int>(state.range(0));
  for (auto _ : state) {
    board.Build(icons);
    state.PauseTiming();
    if (board.IconCount() != icons) state.SkipWithError("the grid holds another number of icons");
    board.Clear();
    state.ResumeTiming();
  }
  state.counters["us/icon"] = benchmark::Counter(
      static_cast<double>(icons), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The first layout of a grid just made, alone.
void BM_GridLayout(benchmark::State& state) {
  Board board;
  const int icons = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    board.Make(icons);
    state.ResumeTiming();
    board.Layout();
    state.PauseTiming();
    board.Clear();
    state.ResumeTiming();
  }
}

// range(0): icons on the board; range(1): 1 to scroll the content by a unit before each frame.
void BM_Frame(benchmark::State& state) {
  Board board;
  const int icons = static_cast<int>(state.range(0));
  const bool scrolling = state.range(1) != 0;
  if (icons != kDefaultBoard) board.Build(icons);
  board.Frame();
  board.SetPointer(board.ViewportRect().center());
  float dy = 1;
  std::size_t items = 0;
  for (auto _ : state) {
    if (scrolling) {
      board.Scroll(dy);
      dy = -dy;
    }
    items = board.Frame();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}

// range(0): 1 for the rings shown, 0 for the same 16 plays with the rings off.
void BM_PlayingFrame(benchmark::State& state) {
  Board board;
  engine::HeadlessVideo video(1080, 1920);
  board.PlayLoops(16, state.range(0) != 0);
  board.WholeFrame(video);
  std::size_t items = 0;
  for (auto _ : state) {
    items = board.WholeFrame(video);
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(BM_GridBuild)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench::kRepetitions);
BENCHMARK(BM_GridLayout)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_Frame)
    ->Repetitions(bench::kRepetitions)
    ->Args({kDefaultBoard, 0})
    ->Args({10000, 0})
    ->Args({kDefaultBoard, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayingFrame)->Repetitions(bench::kRepetitions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Prints the growth of the build and the frame of the big board against the default one (medians of
// the repetitions), and their rows: the build's cost per icon against the 100-icon grid's.
class RatioReporter : public bench::SampleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double b100 = Median("BM_GridBuild/100"), b1k = Median("BM_GridBuild/1000"),
                 b10k = Median("BM_GridBuild/10000");
    if (b100 > 0 && b1k > 0 && b10k > 0)
      std::printf(
          "grid build + layout: 100 icons %.2f ms, 1,000 %.2f ms, 10,000 %.2f ms; "
          "1,000/100 = %.1fx, 10,000/1,000 = %.1fx (10x is linear)\n",
          b100, b1k, b10k, b1k / b100, b10k / b1k);
    if (const double layout = Median("BM_GridLayout/1000"); layout > 0)
      std::printf("of which the first layout of 1,000 icons: %.2f ms\n", layout);
    for (const char* kind : {"0", "1"}) {
      const double small = Median("BM_Frame/18/" + std::string(kind)),
                   big = Median("BM_Frame/10000/" + std::string(kind));
      if (small > 0 && big > 0)
        std::printf(
            "frame (layout + draw list + raycast), %s: 10,000 icons %.1f us; baseline 18 icons %.1f us; "
            "10,000/18 = %.2fx\n",
            kind[0] == '0' ? "nothing changed" : "scrolled by a unit", big, small, big / small);
    }

    const auto perIcon100 = PerIcon(100);
    for (int icons : {1000, 10000}) {
      const std::string budget = "grid build + layout, " + std::string(icons == 1000 ? "1,000" : "10,000") +
                                 " icons, per icon (budget: 1,000 under 5 ms, linear: ratio near 1)";
      char total[64];
      std::snprintf(total, sizeof total, " (%.2f ms in all)", Median("BM_GridBuild/" + std::to_string(icons)));
      const auto perIcon = PerIcon(icons);
      if (perIcon.empty() || perIcon100.empty()) continue;
      char figure[64], baseline[64];
      std::snprintf(figure, sizeof figure, "%.2f us/icon", bench::MedianOf(perIcon));
      std::snprintf(baseline, sizeof baseline, "100 icons %.2f us/icon", bench::MedianOf(perIcon100));
      const auto r = bench::PairedRatios(perIcon, perIcon100);
      bench::TableRow(budget, figure + std::string(total), baseline, r.min, r.median);
    }
    bench::PairedRow("frame with 10,000 icons, scrolled by a unit (budget: costs what is visible)", "%.1f us",
                     Times("BM_Frame/10000/1"), Times("BM_Frame/18/1"), "default board of 18 icons");
    bench::PairedRow("whole frame with 16 icons playing, their rings shown (budget: a small share of the frame)",
                     "%.1f us", Times("BM_PlayingFrame/1"), Times("BM_PlayingFrame/0"), "the same plays, rings off");
  }

 private:
  double Median(const std::string& name) const { return bench::MedianOf(Times(name)); }
  // Each repetition's build time per icon, in microseconds.
  std::vector<double> PerIcon(int icons) const {
    auto times = Times("BM_GridBuild/" + std::to_string(icons));
    for (auto& t : times) t = t * 1000.0 / icons;
    return times;
  }
};

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<RatioReporter>(argc, argv); }
