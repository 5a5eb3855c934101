#pragma once

// Helpers shared by the benchmark programs.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tervo::bench {

// Keeps the real time per iteration of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            nanoseconds[r.run_name.function_name] =
                r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

// CPU time (user and system) the process has used so far, in seconds.
inline double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace tervo::bench
