#pragma once

// A generic test whose longest windows are split into parts of their own, so that ctest's shards even
// out.

#include "WindowWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tervo::test {

// A window and unit kind, or one part of a long one: part p of n does the work whose place in the order
// the whole test does it is p modulo n (each part learns that order in full), so that the parts together
// do what the whole test does.
struct RunPart {
    WindowRun run;
    int part = 0;
    int parts = 1;
};

// Every run of AllRuns, the windows named in `long` in as many parts as given. Their parts come first,
// the other runs after them by name: ctest gives shard k the tests whose place is k modulo the shard
// count, so the long parts land in shards of their own.
inline std::vector<RunPart> RunsInParts(const std::vector<std::pair<std::string, int>>& longWindows) {
    const std::vector<WindowRun> all = AllRuns();
    std::vector<RunPart> runs;
    for (const auto& [window, parts] : longWindows) {
        for (const WindowRun& run : all) {
            for (int part = 0; run.window == window && part < parts; ++part)
                runs.push_back({run, part, parts});
        }
    }
    for (const WindowRun& run : all) {
        const bool isLong = std::any_of(longWindows.begin(), longWindows.end(),
                                       [&run](const auto& w) { return w.first == run.window; });
        if (!isLong)
            runs.push_back({run, 0, 1});
    }
    return runs;
}

// The entries of a list of long windows that name no window of AllRuns (a window renamed or gone): the
// list is then stale, and the runs it was meant to spread would land in shards by name again.
inline std::vector<std::string> UnknownLongWindows(const std::vector<std::pair<std::string, int>>& longWindows) {
    const std::vector<WindowRun> all = AllRuns();
    std::vector<std::string> unknown;
    for (const auto& entry : longWindows) {
        if (std::none_of(all.begin(), all.end(), [&entry](const WindowRun& r) { return r.window == entry.first; }))
            unknown.push_back(entry.first);
    }
    return unknown;
}

// "frmVyrnElch_elch", a part "frmVyrnElch_elch_2of3".
inline std::string RunPartName(const ::testing::TestParamInfo<RunPart>& info) {
    const RunPart& r = info.param;
    const std::string name = r.run.window + "_" + r.run.kind.name;
    return r.parts == 1 ? name : name + "_" + std::to_string(r.part + 1) + "of" + std::to_string(r.parts);
}

inline void PrintTo(const RunPart& r, std::ostream* os) {
    PrintTo(r.run, os);
    if (r.parts > 1)
        *os << ", part " << r.part + 1 << " of " << r.parts;
}

} // namespace tervo::test
