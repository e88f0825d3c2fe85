#pragma once
// Ratios measured at several sizes and repeated, for benchmark programs whose figures must
// show their spread: every repeat runs the measure and its baseline one after the other
// (so both see the same machine), and the ratio is printed as its minimum and median over
// the repeats with the goal beside it.
//
// The plan comes from the command line: by default 10,000, 100,000 and 1,000,000 rows,
// 5 repeats; "--quick" (what ctest runs) one small size, 2 repeats and short runs, which
// only shows that the program works; "--repeats=N".
//
// The allocator keeps what is freed for the next run ("--cold-allocator" leaves glibc's
// defaults): otherwise every buffer above 32 MiB comes fresh from the kernel at each run
// and each of its 4 KiB pages costs a fault on first touch. On the virtual machines these
// figures come from, such a fault costs tens of microseconds under load, so at a million
// rows the faults of whichever side touches more memory decide the ratio (it swung from
// 0.5 to 3 between runs). Both sides of every ratio run under the same allocator.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct TBenchPlan {
    std::vector<int> sizes{10000, 100000, 1000000};
    int repeats = 5;
    bool quick = false;
    bool coldAllocator = false;
};

// Takes "--quick" and "--repeats=N" out of the arguments before the benchmark library
// sees them.
inline TBenchPlan BenchPlanFromArgs(int &argc, char **argv)
{
    TBenchPlan plan;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            plan.quick = true;
            plan.sizes = {2000};
            plan.repeats = 2;
        } else if (std::strcmp(argv[i], "--cold-allocator") == 0) {
            plan.coldAllocator = true;
        } else if (std::strncmp(argv[i], "--repeats=", 10) == 0) {
            plan.repeats = std::max(1, std::atoi(argv[i] + 10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!plan.coldAllocator) {
        mallopt(M_MMAP_MAX, 0);                // large blocks from the heap too
        mallopt(M_TRIM_THRESHOLD, 0x7fffffff); // and the heap never handed back
        mallopt(M_TOP_PAD, 64 << 20);
    }
    return plan;
}

inline std::string SizedName(const char *name, int size)
{
    return std::string(name) + "/" + std::to_string(size);
}

// The console reporter keeping every run's real (or manual) time per iteration in seconds,
// in the order the runs came, per benchmark name and arguments ("BM_X/100000", without the
// iteration count or time kind the library appends).
class TRepeatReporter : public benchmark::ConsoleReporter {
public:
    static std::string keyOf(const Run &run)
    {
        const auto &n = run.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[keyOf(run)].push_back(run.GetAdjustedRealTime() /
                                                        benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    std::map<std::string, std::vector<double>> seconds;

    // "RATIO label min x median y (n repeats) goal g": repeat i of the measure against
    // repeat i of its baseline.
    void PrintRatio(const std::string &label, const std::string &measure, const std::string &baseline,
                    const char *goal) const
    {
        const auto m = seconds.find(measure), b = seconds.find(baseline);
        if (m == seconds.end() || b == seconds.end())
            return;
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(m->second.size(), b->second.size()); ++i)
            if (b->second[i] > 0)
                ratios.push_back(m->second[i] / b->second[i]);
        if (ratios.empty())
            return;
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        std::printf("RATIO %-62s min %5.2f  median %5.2f  (%zu repeats)  goal %s\n", label.c_str(), ratios.front(),
                    median, n, goal);
    }
    // The median time of a measure in milliseconds, for the figures beside the ratios.
    double MedianMs(const std::string &measure) const
    {
        const auto m = seconds.find(measure);
        if (m == seconds.end() || m->second.empty())
            return 0;
        std::vector<double> v = m->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2] * 1e3;
    }
};
