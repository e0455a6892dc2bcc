#pragma once

#include <vector>

namespace korax::stats {

// The figures that the statistics take from a sample of lap times. Every one of them is
// computed here, so that a page, the API and an export show the same number.

// The middle value; the mean of the two middle values of an even count. 0 for no values.
// Reorders the values.
double median(std::vector<double>& values);

// The q-quantile (0 <= q <= 1) by linear interpolation between the closest ranks, as box
// plots commonly draw them. The values must be sorted ascending and not empty.
double quantileOfSorted(const std::vector<double>& sorted, double q);

// Mean and population standard deviation, accumulated one value at a time (Welford), so that
// a long stint loses no precision to a sum of squares.
class Spread {
public:
    void add(double x) noexcept;
    long long count() const noexcept { return n_; }
    double mean() const noexcept { return mean_; }
    // The square root of the mean squared deviation from the mean; 0 for one value.
    double deviation() const noexcept;
    // The deviation as a percentage of the mean; 0 when the mean is 0.
    double deviationPercent() const noexcept;

private:
    long long n_ = 0;
    double mean_ = 0;
    double m2_ = 0;
};

// (value / reference - 1) in percent: how much slower than the reference a value is.
double percentAbove(double value, double reference) noexcept;

} // namespace korax::stats
