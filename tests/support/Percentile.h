// The value at a fraction of the sorted values (0.99: the 99th
// percentile), for the benchmarks' timing figures; 0 for none.
#pragma once

#include <algorithm>
#include <vector>

inline double Percentile(std::vector<double> values, double dFraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(static_cast<double>(values.size()) * dFraction))];
}
