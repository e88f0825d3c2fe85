#pragma once
// The minimum and median of a figure over the repeats of a benchmark.
#include <algorithm>
#include <vector>

struct TRepeatSummary {
    double min = 0;
    double median = 0;
};

inline TRepeatSummary SummariseRepeats(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2};
}
