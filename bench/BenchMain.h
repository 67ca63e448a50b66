// The main function of the in-process benchmarks: Google Benchmark's run with a reporter of the
// benchmark's own, which prints its figures against the baseline once every run has ended.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

template <typename Reporter>
int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
