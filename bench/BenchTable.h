// One row of the table `make bench` prints: a benchmark prints each budget it measures as one
// line "TABLE-ROW\t<budget>\t<figure>\t<baseline>\t<ratio min>\t<ratio median>" on standard output,
// beside its own lines, and the table gathers every such line of every benchmark. The figure and the
// baseline are texts with their units ("1.52 ms", "480 samples (10.0 ms)"); the ratios are figure over
// baseline, the least and the median of the rounds. Header-only; any thread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace bench {

inline void TableRow(const std::string& budget, const std::string& figure, const std::string& baseline, double ratioMin,
                     double ratioMedian) {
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

// The median of samples (the upper one of an even count, as RatiosOf); 0 for none.
inline double MedianOf(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The ratios of rounds run side by side: figure[i] / baseline[i], for the rounds both have. Over a
// baseline of 0 the ratio is 1 for a figure of 0 too, else infinite (printed "inf").
inline Ratios PairedRatios(const std::vector<double>& figure, const std::vector<double>& baseline) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < figure.size() && i < baseline.size(); ++i)
    ratios.push_back(baseline[i] != 0 ? figure[i] / baseline[i]
                     : figure[i] == 0 ? 1.0
                                      : std::numeric_limits<double>::infinity());
  return RatiosOf(std::move(ratios));
}

// A row of paired rounds whose texts show each side's median through `format` ("%.2f ms").
inline void PairedRow(const std::string& budget, const char* format, const std::vector<double>& figure,
                      const std::vector<double>& baseline, const std::string& baselineName) {
  if (figure.empty() || baseline.empty()) return;
  char ours[64], theirs[64];
  std::snprintf(ours, sizeof ours, format, MedianOf(figure));
  std::snprintf(theirs, sizeof theirs, format, MedianOf(baseline));
  const Ratios r = PairedRatios(figure, baseline);
  TableRow(budget, ours, baselineName + " " + theirs, r.min, r.median);
}

}  // namespace bench
