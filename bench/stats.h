#pragma once
// Order statistics of a handful of timings.
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin::bench {

struct Summary {
    int count = 0;
    double median = NAN, min = NAN, max = NAN, p90 = NAN;
};

// Nearest-rank percentiles; a median of an even count is the mean of the
// middle two.
inline Summary summarize(std::vector<double> values)
{
    Summary s;
    std::erase_if(values, [](double v) { return !(v >= 0); });
    s.count = int(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.min = values.front();
    s.max = values.back();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p90 = values[size_t(std::ceil(0.9 * double(n))) - 1];
    return s;
}

}  // namespace tavrin::bench
