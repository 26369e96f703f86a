/*
 * Computes quantiles by sorting a copy of the samples and interpolating between neighbours.
 */
#include "core/Stats.h"

#include <algorithm>
#include <cmath>

namespace fxhost
{
double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    // Four samples and p = 0.5 give 1.5: halfway between the second and third.
    double pos = p * static_cast<double>(v.size() - 1);
    size_t lo = static_cast<size_t>(std::floor(pos));
    size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}
} // namespace fxhost
