#pragma once

// Helpers of every benchmark program that need no benchmark library: the list of failures and the
// timing of several ways of doing the same work in turn.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tervo::bench {

// What went wrong in a benchmark program. Where a figure would stand the program says that its step
// failed; at the end every failure is listed again and the program ends with a non-zero status, so
// that no failed step passes for a figure.
class Failures {
public:
    void add(const std::string& what) { list_.push_back(what); }
    bool empty() const { return list_.empty(); }
    int exitStatus() const {
        for (const std::string& what : list_)
            std::printf("FAILED: %s\n", what.c_str());
        return list_.empty() ? 0 : 1;
    }

private:
    std::vector<std::string> list_;
};

// Runs each way of doing the same work once per round, all of them in every round and one after the
// other, so that a change of the machine's load during the run falls on every side alike; the order
// turns from round to round, so that no side always runs first (or always right after the same
// other). Gives each side's time of every round, in seconds: [side][round], in the order the sides
// were given.
inline std::vector<std::vector<double>> TimesInTurn(int rounds, const std::vector<std::function<void()>>& sides) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> times(sides.size(), std::vector<double>(static_cast<std::size_t>(rounds)));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(round)) % sides.size();
            const auto start = Clock::now();
            sides[side]();
            times[side][static_cast<std::size_t>(round)] = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    return times;
}

// The same, giving each side's best time of the rounds.
inline std::vector<double> BestInTurn(int rounds, const std::vector<std::function<void()>>& sides) {
    std::vector<double> best;
    for (const std::vector<double>& times : TimesInTurn(rounds, sides))
        best.push_back(*std::min_element(times.begin(), times.end()));
    return best;
}

// The median of the rounds' ratios a[i] / b[i] of two sides' times from TimesInTurn.
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    std::sort(ratios.begin(), ratios.end());
    return ratios.empty() ? 0 : ratios[ratios.size() / 2];
}

} // namespace tervo::bench
