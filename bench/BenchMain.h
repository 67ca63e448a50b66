// The main function of the in-process benchmarks: Google Benchmark's run, its repetitions of the
// benchmark and its baseline interleaved at random so that both see the same machine, with a
// reporter of the benchmark's own that prints its figures against the baseline once every run has
// ended. SampleReporter keeps each repetition's figures by benchmark for that.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Repetitions of every benchmark that gives the table a row: rounds for the ratios' least and median.
inline constexpr int kRepetitions = 5;

class SampleReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string key = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      times_[key].push_back(run.GetAdjustedRealTime());
      for (const auto& [name, counter] : run.counters) counters_[key + "#" + name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // Each repetition's real time in the benchmark's unit, in the order they ran; `name` is
  // "BM_Function" or "BM_Function/args".
  std::vector<double> Times(const std::string& name) const { return Find(times_, name); }
  // Each repetition's value of a counter.
  std::vector<double> Counter(const std::string& name, const std::string& counter) const {
    return Find(counters_, name + "#" + counter);
  }

 private:
  static std::vector<double> Find(const std::map<std::string, std::vector<double>>& from, const std::string& key) {
    const auto it = from.find(key);
    return it == from.end() ? std::vector<double>{} : it->second;
  }
  std::map<std::string, std::vector<double>> times_, counters_;
};

template <typename Reporter>
int RunBenchmarks(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
