#pragma once
// Order statistics of frame times, shared by the benchmark and the soak.
#include <vector>

namespace fxhost
{
// NaN for an empty list.
double Median(std::vector<double> v);
// The p-quantile (0..1), interpolated linearly between the closest ranks.
double Percentile(std::vector<double> v, double p);
} // namespace fxhost
