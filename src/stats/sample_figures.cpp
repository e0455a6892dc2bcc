/*
 * Holds the arithmetic behind the lap statistics: medians and quantiles of whole samples, and a
 * running mean and deviation in Spread.
 */
#include "stats/sample_figures.h"

#include <algorithm>
#include <cmath>

namespace korax::stats {

double median(std::vector<double>& values) {
    if (values.empty())
        return 0;
    const auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    // Partial sorting is enough: everything before mid is now no larger than *mid.
    std::nth_element(values.begin(), mid, values.end());
    const double upper = *mid;
    if (values.size() % 2 == 1)
        return upper;
    // The lower middle value is the largest of the lower half.
    const double lower = *std::max_element(values.begin(), mid);
    return lower + (upper - lower) / 2;
}

double quantileOfSorted(const std::vector<double>& sorted, double q) {
    // For four values and q = 0.25 the position is 0.75: three quarters of the way from the first
    // to the second. At q = 1 the upper index is held at the last value.
    const double at = q * double(sorted.size() - 1);
    const auto below = std::size_t(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - double(below));
}

void Spread::add(double x) noexcept {
    ++n_;
    const double delta = x - mean_;
    mean_ += delta / double(n_);
    // One factor uses the old mean, the other the new one; the update of mean_ must stay between
    // them.
    m2_ += delta * (x - mean_);
}

double Spread::deviation() const noexcept {
    return n_ > 0 ? std::sqrt(std::max(0.0, m2_ / double(n_))) : 0.0;
}

double Spread::deviationPercent() const noexcept {
    return mean_ != 0 ? deviation() / mean_ * 100.0 : 0.0;
}

double percentAbove(double value, double reference) noexcept {
    return reference != 0 ? (value / reference - 1.0) * 100.0 : 0.0;
}

} // namespace korax::stats
