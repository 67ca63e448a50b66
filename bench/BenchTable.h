// One row of the table `make bench` prints: a benchmark prints each budget it measures as one
// line "TABLE-ROW\t<budget>\t<figure>\t<baseline>\t<ratio min>\t<ratio median>" on standard output,
// beside its own lines, and the table gathers every such line of every benchmark. The figure and the
// baseline are texts with their units ("1.52 ms", "480 samples (10.0 ms)"); the ratios are figure over
// baseline, the least and the median of the rounds. Header-only; any thread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline void TableRow(const std::string& budget, const std::string& figure, const std::string& baseline,
                     double ratioMin, double ratioMedian) {
  std::printf("TABLE-ROW\t%s\t%s\t%s\t%.2f\t%.2f\n", budget.c_str(), figure.c_str(), baseline.c_str(), ratioMin,
              ratioMedian);
  std::fflush(stdout);
}

// The least and the median of per-round ratios, for TableRow.
struct Ratios {
  double min = 0;
  double median = 0;
};
inline Ratios RatiosOf(std::vector<double> ratios) {
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  return {ratios.front(), ratios[ratios.size() / 2]};
}

}  // namespace bench
