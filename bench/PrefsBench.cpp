// Array preference records, encode and decode: a float array of 1M elements (4 MB) written and
// read through Prefshelper on an in-memory store, against a baseline that memcpys the same
// bytes and runs one Base64 pass (plus the same store write or read). Prints MB/s of float data
// and the ratio of ours to the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchTable.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "prefs/Base64.h"
#include "prefs/Prefshelper.h"

namespace {

using Vintrel::Stowell::Base64Decode;
using Vintrel::Stowell::Base64Encode;
using Vintrel::Stowell::Prefshelper;

// 1,048,576 floats of 4 bytes make 4,194,304 bytes, the 4 MB that each iteration is credited with.
constexpr std::size_t kFloats = 1u << 20;

// Each benchmark builds its own, so no key carries over from one to another. Prefshelper's calls
// are static and take no store; they reach this one through the context, so it has to be provided
// before the first call.
struct World {
  engine::Context context;
  std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::InMemory();
  std::vector<float> floats;
  World() {
    engine::Log::SetLevel(engine::LogLevel::Off);
    context.Provide(store.get());
    floats.resize(kFloats);
    // Distinct, mostly fractional values rather than one repeated pattern: -1000, -999.63, -999.26
    // and so on.
    for (std::size_t i = 0; i < kFloats; ++i) floats[i] = static_cast<float>(i) * 0.37f - 1000.0f;
  }
};

// Counts the raw float bytes, not the longer Base64 text, so that encode, decode and both
// baselines share one unit.
void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFloats * sizeof(float));
}

void BM_EncodeFloatArray(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    state.PauseTiming();
    // Every write then meets an absent key, and the removal stays off the clock.
    w.store->DeleteKey("k");
    state.ResumeTiming();
    benchmark::DoNotOptimize(Prefshelper::SetFloatArray("k", w.floats));
  }
  Finish(state);
}

void BM_EncodeBaselineMemcpyBase64(benchmark::State& state) {
  World w;
  // One byte more than the floats need: a record carries a single byte ahead of its data, which
  // the decode baseline skips. It stays zero here, as only the size matters to the timing.
  std::vector<std::uint8_t> bytes(kFloats * sizeof(float) + 1);
  for (auto _ : state) {
    state.PauseTiming();
    w.store->DeleteKey("k");
    state.ResumeTiming();
    std::memcpy(bytes.data() + 1, w.floats.data(), kFloats * sizeof(float));
    w.store->SetString("k", Base64Encode(bytes));
  }
  Finish(state);
}

void BM_DecodeFloatArray(benchmark::State& state) {
  World w;
  Prefshelper::SetFloatArray("k", w.floats);
  for (auto _ : state) benchmark::DoNotOptimize(Prefshelper::GetFloatArray("k"));
  Finish(state);
}

void BM_DecodeBaselineMemcpyBase64(benchmark::State& state) {
  World w;
  // The baseline decodes a real record, so both directions read the same stored text; the
  // unchecked dereference below relies on this write.
  Prefshelper::SetFloatArray("k", w.floats);
  for (auto _ : state) {
    const auto bytes = Base64Decode(w.store->GetString("k"));
    // Without the leading byte, 4,194,305 becomes 4,194,304, or 1,048,576 floats. The vector's
    // zero fill is timed as well.
    std::vector<float> out((bytes->size() - 1) / sizeof(float));
    std::memcpy(out.data(), bytes->data() + 1, out.size() * sizeof(float));
    benchmark::DoNotOptimize(out);
  }
  Finish(state);
}

BENCHMARK(BM_EncodeFloatArray)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_EncodeBaselineMemcpyBase64)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_DecodeFloatArray)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_DecodeBaselineMemcpyBase64)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

// Prints each direction's throughput and ours / baseline after the table (medians of the repetitions).
class RatioReporter : public bench::SampleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    Print("encode", MBps("BM_EncodeFloatArray"), MBps("BM_EncodeBaselineMemcpyBase64"));
    Print("decode", MBps("BM_DecodeFloatArray"), MBps("BM_DecodeBaselineMemcpyBase64"));
  }

 private:
  // Decimal megabytes: 4,194,304 bytes in 10 ms give about 419 MB/s. The name has to match the
  // registered function's.
  std::vector<double> MBps(const std::string& name) const {
    auto rates = Counter(name, "bytes_per_second");
    for (auto& r : rates) r /= 1e6;
    return rates;
  }
  static void Print(const char* what, const std::vector<double>& ours, const std::vector<double>& baseline) {
    // Without samples on both sides there is no ratio, so the line and the row are left out.
    if (ours.empty() || baseline.empty()) return;
    const double o = bench::MedianOf(ours), b = bench::MedianOf(baseline);
    // Both figures are rates, so a ratio above 1 means ours is faster: 450 against 500 MB/s prints
    // 0.90.
    std::printf("float array record %s: %.0f MB/s; baseline (memcpy + Base64) %.0f MB/s; ours/baseline = %.2f\n", what,
                o, b, o / b);
    bench::PairedRow(
        std::string("array preference records, ") + what + ", 4 MB of floats (budget: at least 0.9 x memcpy + Base64)",
        "%.0f MB/s", ours, baseline, "memcpy + Base64");
  }
};

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<RatioReporter>(argc, argv); }
