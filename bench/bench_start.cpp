// The start of the program to its main window, beside a bare Qt Widgets window, on the same display
// (the platform the environment names, offscreen when none). Each side is a process of its own,
// started and timed from the start to its end right after its window is shown and painted; the two
// are started in turn, the order turning from pair to pair, so that the machine's load falls on both
// alike. Printed: the median of each and their ratio (goal: at most 2.0), for a start with its data
// folder in place and for a first start (a new data folder each time). A start that fails is printed
// as failed, and the program then ends with a non-zero status.
#include "BenchTurns.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace tervo;

namespace {

namespace fs = std::filesystem;

// Runs the program at path with TERVO_DATA_ROOT set to the folder; the wall time to its end in
// seconds, or nothing when it did not end well.
std::optional<double> TimedStart(const std::string& path, const std::string& dataRoot) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("TERVO_DATA_ROOT=", 0) != 0 && std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("TERVO_DATA_ROOT=" + dataRoot);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    env.push_back(std::string("QT_QPA_PLATFORM=") + (platform != nullptr && *platform ? platform : "offscreen"));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};

    // What the started program prints (Qt's notes on the platform) is not part of the figures.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return std::nullopt;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return took;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int, char** argv) {
    const fs::path folder = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string probe = (folder / "tervo_start_probe").string();
    const std::string bare = (folder / "tervo_bare_window").string();
    const fs::path root = fs::temp_directory_path() / ("tervo_start_bench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    bench::Failures failures;

    // The data folder of the later starts is made by one start beforehand.
    const std::string kept = (root / "kept").string();
    if (!TimedStart(probe, kept))
        failures.add("the program's first start (making its data folder) failed");

    constexpr int Runs = 11;
    for (const bool first : {false, true}) {
        std::vector<double> ours, theirs;
        int failed = 0;
        for (int i = 0; i < Runs; ++i) {
            const std::string data = first ? (root / ("first" + std::to_string(i))).string() : kept;
            const auto program = [&] {
                const std::optional<double> t = TimedStart(probe, data);
                t ? ours.push_back(*t) : void(++failed);
            };
            const auto window = [&] {
                const std::optional<double> t = TimedStart(bare, data);
                t ? theirs.push_back(*t) : void(++failed);
            };
            if (i % 2 == 0) {
                program();
                window();
            } else {
                window();
                program();
            }
        }
        const char* what = first ? "first start (new data folder)" : "start";
        if (failed > 0)
            failures.add(std::string(what) + ": " + std::to_string(failed) + " of " + std::to_string(2 * Runs) +
                         " starts failed");
        if (ours.empty() || theirs.empty()) {
            std::printf("Program %s: FAILED, no start went through\n", what);
            continue;
        }
        const double a = Median(ours);
        const double b = Median(theirs);
        std::printf("Program %s to its main window: %.1f ms, a bare Qt Widgets window %.1f ms (medians of %d, "
                    "in turn); ratio %.2f (target at most 2.00)\n",
                    what, a * 1e3, b * 1e3, Runs, a / b);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failures.exitStatus();
}
