#pragma once

// Helpers shared by the benchmark programs.

#include "BenchTurns.h"

#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tervo::bench {

// Keeps the real time per iteration of every run that ended without an error, to print them at the
// end; a run that ended with an error has no time and is listed as failed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    std::vector<std::string> failed;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                failed.push_back(r.run_name.function_name + ": " + r.error_message);
            else
                nanoseconds[r.run_name.function_name] =
                    r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// What a round of work took: its wall time, the wall time of its typical single step (the median
// lap: a step that the system preempted or delayed does not move it), and the CPU time of the thread
// that ran it (the program's own work, without the simulator's thread or the system's workers that
// carry the bytes).
struct Span {
    double wallNs = 0;
    double lapNs = 0;
    double cpuNs = 0;
};

class Stopwatch {
public:
    Stopwatch() : start_(Clock::now()), lapStart_(start_), cpu_(ThreadCpuNs()) {}
    // Ends one step and starts the next.
    void lap() {
        const auto now = Clock::now();
        laps_.push_back(std::chrono::duration<double, std::nano>(now - lapStart_).count());
        lapStart_ = now;
    }
    Span elapsed() {
        const double cpu = ThreadCpuNs() - cpu_;
        const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start_).count();
        double lap = 0;
        if (!laps_.empty()) {
            std::nth_element(laps_.begin(), laps_.begin() + laps_.size() / 2, laps_.end());
            lap = laps_[laps_.size() / 2];
        }
        return {wall, lap, cpu};
    }

private:
    using Clock = std::chrono::steady_clock;
    static double ThreadCpuNs() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e9 + t.tv_nsec;
    }
    Clock::time_point start_, lapStart_;
    double cpu_;
    std::vector<double> laps_;
};

// Two ways of doing the same work timed in rounds: each round times both, one after the other, so
// that a change of the machine's load falls on both alike. The order changes from round to round, so
// that neither always runs first. Each callable does one round's work and returns what it took, or
// nothing when the round failed (such a round is left out and counted).
struct Rounds {
    std::vector<double> lapRatios;  // ours / theirs of each good round's typical step, sorted
    std::vector<double> wallRatios; // the same of the rounds' whole wall times, sorted
    std::vector<double> cpuRatios;  // the same of the running thread's CPU time, sorted
    std::vector<double> theirsNs;   // the yardstick's own typical step of each good round, sorted
    int failed = 0;

    static double median(const std::vector<double>& sorted) { return sorted.empty() ? 0 : sorted[sorted.size() / 2]; }
    // How much the yardstick alone varies between rounds: its slowest round over its fastest.
    double theirsSpread() const { return theirsNs.empty() ? 0 : theirsNs.back() / theirsNs.front(); }
};

template <class Ours, class Theirs> Rounds AlternatingRounds(int rounds, Ours ours, Theirs theirs) {
    Rounds r;
    for (int i = 0; i < rounds; ++i) {
        std::optional<Span> a, b;
        if (i % 2 == 0) {
            a = ours();
            b = theirs();
        } else {
            b = theirs();
            a = ours();
        }
        if (!a || !b || b->lapNs <= 0 || b->wallNs <= 0 || b->cpuNs <= 0) {
            ++r.failed;
            continue;
        }
        r.lapRatios.push_back(a->lapNs / b->lapNs);
        r.wallRatios.push_back(a->wallNs / b->wallNs);
        r.cpuRatios.push_back(a->cpuNs / b->cpuNs);
        r.theirsNs.push_back(b->lapNs);
    }
    for (std::vector<double>* v : {&r.lapRatios, &r.wallRatios, &r.cpuRatios, &r.theirsNs})
        std::sort(v->begin(), v->end());
    return r;
}

// Two ways of doing the same step on one line, both ready at once, taken in turn one step each (the
// order changes from pair to pair): both meet the same state of the machine, step by step. Each
// callable does one step and returns false when it failed. The figure is the ratio of the two sides'
// median step times; nothing when a step failed (the pairs stop there).
template <class Ours, class Theirs> std::optional<double> AlternatingSteps(int steps, Ours ours, Theirs theirs) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b;
    const auto timed = [](auto& step, std::vector<double>& into) {
        const auto start = Clock::now();
        const bool ok = step();
        into.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        return ok;
    };
    for (int i = 0; i < steps; ++i) {
        const bool ok = i % 2 == 0 ? timed(ours, a) && timed(theirs, b) : timed(theirs, b) && timed(ours, a);
        if (!ok)
            return std::nullopt;
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return Rounds::median(a) / Rounds::median(b);
}

// Prints the rounds: the median over the rounds of the ratio of their typical steps (against the
// target when one is given), the range of those ratios and how much the yardstick's typical step itself
// varied from round to round (so that a gap can be read against the noise); then the median ratios of
// the rounds' whole wall times (preempted steps included) and of the running thread's CPU time. A
// round with a failed step is left out of the figures and counted as a failure; with no good round
// there is no figure at all.
inline void PrintRounds(const Rounds& r, int rounds, Failures& failures, const std::string& what,
                        std::optional<double> target = std::nullopt) {
    if (r.failed > 0)
        failures.add(what + ": " + std::to_string(r.failed) + " of " + std::to_string(rounds) +
                     " rounds had a read without an answer");
    if (r.lapRatios.empty()) {
        std::printf(" in %d rounds: FAILED, no round went through", rounds);
        return;
    }
    const auto first = [](const std::vector<double>& v) { return v.empty() ? 0 : v.front(); };
    const auto last = [](const std::vector<double>& v) { return v.empty() ? 0 : v.back(); };
    std::printf(" in %d rounds, median ratio %.2f (", rounds, Rounds::median(r.lapRatios));
    if (target)
        std::printf("target at most %.2f; ", *target);
    std::printf("rounds %.2f to %.2f, the yardstick varies by %.2fx); whole rounds %.2f, CPU of the thread %.2f",
                first(r.lapRatios), last(r.lapRatios), r.theirsSpread(), Rounds::median(r.wallRatios),
                Rounds::median(r.cpuRatios));
    if (r.failed > 0)
        std::printf(" (%d of %d rounds left out: a read got no answer)", r.failed, rounds);
}

} // namespace tervo::bench
