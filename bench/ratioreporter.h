#pragma once
// The console reporter of every benchmark program, keeping each benchmark's real (or
// manual) time per iteration in seconds, so that main() can print ratios against the
// baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> seconds;

    // "RATIO <name> <num/den> (limit <limit>)"; nothing when either benchmark did not run
    // (its screen missing, filtered out).
    void PrintRatio(const char *name, const std::string &num, const std::string &den, double limit,
                    int decimals = 2) const
    {
        const auto n = seconds.find(num);
        const auto d = seconds.find(den);
        if (n != seconds.end() && d != seconds.end() && n->second > 0 && d->second > 0)
            std::printf("RATIO %s %.*f (limit %.1f)\n", name, decimals, n->second / d->second, limit);
    }
};
