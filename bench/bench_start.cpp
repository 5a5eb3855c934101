// The start of the program to its main window on a real display, beside two yardsticks: a bare Qt
// Widgets window and a bare QMainWindow of the program's main window's shape (its size, menus,
// toolbar and status bar, as the program's own start writes them down; WindowShape.h). The bench
// starts its own X server (Xvfb, on a display number the server finds free) and stops it at the end.
// Each side is a process of its own, started and timed to two moments of its window:
//  - its map: when the X server maps the window, as this bench, a client of the same server, is told;
//  - its first full paint: when the started process has handled the window's first expose (the whole
//    window painted) and the server has drawn it (FirstPaint.h).
// The sides are started in turn, the order turning from round to round, so that the machine's load
// falls on all alike. Printed: each side's medians and the median of the rounds' ratios of the program
// to the main window yardstick, against the goal (at most 1.2, at the map and at the first paint), for
// a start with its data folder in place and for a first start (a new data folder each time). A start
// that fails is printed as failed, and the program then ends with a non-zero status.
#include "BenchTurns.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace tervo;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest one start may take before it counts as failed.
constexpr auto StartLimit = std::chrono::seconds(30);

// The environment with the given variables replaced.
std::vector<std::string> Environment(const std::map<std::string, std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!set.contains(name))
            env.push_back(entry);
    }
    for (const auto& [name, value] : set)
        env.push_back(name + "=" + value);
    return env;
}

// Starts a process with its standard output on fd out (-1: /dev/null) and its error output on
// /dev/null; extra: one more descriptor given to it as descriptor 3 (-1: none). The process id, or
// nothing when it could not be started.
std::optional<pid_t> Spawn(std::vector<std::string> args, std::vector<std::string> env, int out,
                           int extra = -1) {
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (extra >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, extra, 3);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// Ends a started process (if it still runs) and reaps it; true when it had ended with status 0.
bool Reap(pid_t pid, bool kill) {
    if (kill)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !kill && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An X server of this bench's own (Xvfb) on a free display, stopped when this goes.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::optional<pid_t> pid =
            Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                  Environment({}), -1, fds[1]);
        ::close(fds[1]);
        if (!pid) {
            ::close(fds[0]);
            return;
        }
        pid_ = *pid;
        // The server writes the number of the display it took once it takes connections.
        std::string number;
        char c = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty() && c == '\n')
            display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            Reap(pid_, false);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // The display's name (":1"), empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// This bench as a client of the X server: told of every top-level window the server maps.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_) != 0)
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t set =
            xcb_change_window_attributes_checked(c_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_generic_error_t* error = xcb_request_check(c_, set);
        ok_ = error == nullptr;
        std::free(error);
    }
    ~MapWatch() { xcb_disconnect(c_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    bool ok() const { return ok_; }
    int fd() const { return xcb_get_file_descriptor(c_); }
    // Takes the events that came, noting the time of each map; a round trip to the server first when
    // sync, so that every event the server sent before now has come.
    void take(bool sync) {
        if (sync)
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY)
                mapped_.emplace(reinterpret_cast<xcb_map_notify_event_t*>(e)->window, Clock::now());
            std::free(e);
        }
    }
    void forget() { mapped_.clear(); }
    std::optional<Clock::time_point> mappedAt(uint32_t window) const {
        const auto it = mapped_.find(window);
        return it == mapped_.end() ? std::nullopt : std::optional<Clock::time_point>(it->second);
    }

private:
    xcb_connection_t* c_ = nullptr;
    bool ok_ = false;
    std::map<uint32_t, Clock::time_point> mapped_;
};

struct Moments {
    double map = 0;   // seconds from the start to the window's map
    double paint = 0; // seconds from the start to its first full paint
};

// Runs one side and times it to its window's map and first full paint; nothing when it failed.
std::optional<Moments> TimedStart(const std::vector<std::string>& args, const std::string& dataRoot,
                                  const std::string& display, MapWatch& watch) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    watch.take(true);
    watch.forget();
    const std::vector<std::string> env =
        Environment({{"TERVO_DATA_ROOT", dataRoot}, {"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}});
    const Clock::time_point start = Clock::now();
    const std::optional<pid_t> pid = Spawn(args, env, fds[1]);
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return std::nullopt;
    }
    // The started process writes its window's id and the time of its first full paint; meanwhile the
    // server tells this bench of the maps.
    std::string line;
    bool ended = false;
    while (!ended && line.find('\n') == std::string::npos && Clock::now() - start < StartLimit) {
        std::array<pollfd, 2> p{pollfd{watch.fd(), POLLIN, 0}, pollfd{fds[0], POLLIN, 0}};
        if (::poll(p.data(), p.size(), 1000) < 0 && errno != EINTR)
            break;
        if (p[0].revents != 0)
            watch.take(false);
        if (p[1].revents != 0) {
            char buffer[128];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0)
                line.append(buffer, static_cast<size_t>(n));
            ended = n <= 0;
        }
    }
    ::close(fds[0]);
    unsigned long long window = 0;
    long long paintedNs = 0;
    const bool told = std::sscanf(line.c_str(), "%llu %lld", &window, &paintedNs) == 2;
    const bool exited = Reap(*pid, !told);
    watch.take(true);
    const std::optional<Clock::time_point> mapped = watch.mappedAt(static_cast<uint32_t>(window));
    if (!told || !exited || !mapped)
        return std::nullopt;
    const Clock::time_point painted{std::chrono::nanoseconds(paintedNs)};
    return Moments{std::chrono::duration<double>(*mapped - start).count(),
                   std::chrono::duration<double>(painted - start).count()};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* Verdict(double ratio, double goal) {
    return ratio <= goal ? "goal met" : "GOAL NOT MET";
}

} // namespace

int main(int, char** argv) {
    const fs::path folder = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string probe = (folder / "tervo_start_probe").string();
    const std::string bare = (folder / "tervo_bare_window").string();
    const std::string bareMain = (folder / "tervo_bare_main_window").string();
    const fs::path root = fs::temp_directory_path() / ("tervo_start_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "shape");
    bench::Failures failures;
    const auto done = [&] {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return failures.exitStatus();
    };

    const XServer server;
    if (server.display().empty()) {
        failures.add("the X server (Xvfb) did not start");
        return done();
    }
    MapWatch watch(server.display());
    if (!watch.ok()) {
        failures.add("this bench cannot watch the X server's windows");
        return done();
    }

    // One start beforehand makes the data folder of the later starts and writes down the shape of the
    // main window for the yardstick.
    const std::string kept = (root / "kept").string();
    const std::string shape = (root / "shape.json").string();
    if (!TimedStart({probe, "--describe", shape, (root / "shape").string()}, kept, server.display(), watch) ||
        !fs::exists(shape)) {
        failures.add("the program's first start (making its data folder and its window's shape) failed");
        return done();
    }

    constexpr int Rounds = 21;
    constexpr double Goal = 1.2;
    for (const bool first : {false, true}) {
        struct Side {
            const char* name;
            std::vector<std::string> args;
            std::vector<Moments> took;
        };
        std::vector<Side> sides{{"program", {probe}, {}},
                                {"bare main window", {bareMain, shape}, {}},
                                {"bare window", {bare}, {}}};
        // The ratios of each round in which every side went through: program / bare main window.
        std::vector<double> mapRatios, paintRatios;
        int failed = 0;
        for (int round = 0; round < Rounds; ++round) {
            const std::string data = first ? (root / ("first" + std::to_string(round))).string() : kept;
            std::vector<std::optional<Moments>> got(sides.size());
            for (size_t k = 0; k < sides.size(); ++k) {
                const size_t s = (k + static_cast<size_t>(round)) % sides.size();
                got[s] = TimedStart(sides[s].args, data, server.display(), watch);
                got[s] ? sides[s].took.push_back(*got[s]) : void(++failed);
            }
            if (got[0] && got[1]) {
                mapRatios.push_back(got[0]->map / got[1]->map);
                paintRatios.push_back(got[0]->paint / got[1]->paint);
            }
        }
        const char* what = first ? "first start (new data folder)" : "start";
        if (failed > 0)
            failures.add(std::string(what) + ": " + std::to_string(failed) + " of " +
                         std::to_string(Rounds * sides.size()) + " starts failed");
        std::printf(
            "Program %s on a real display (Xvfb), medians of %d rounds in turn, to the map / to the first "
            "full paint:\n",
            what, Rounds);
        for (const Side& s : sides) {
            std::vector<double> map, paint;
            for (const Moments& m : s.took) {
                map.push_back(m.map);
                paint.push_back(m.paint);
            }
            if (s.took.empty())
                std::printf("  %-17s FAILED, no start went through\n", s.name);
            else
                std::printf("  %-17s %6.1f ms / %6.1f ms\n", s.name, Median(map) * 1e3, Median(paint) * 1e3);
        }
        if (mapRatios.empty()) {
            std::printf("  program / bare main window: FAILED, no round went through\n");
            continue;
        }
        const double map = Median(mapRatios);
        const double paint = Median(paintRatios);
        std::printf(
            "  program / bare main window, median of the rounds: to the map %.2f (goal at most %.1f: %s), "
            "to the first full paint %.2f (goal at most %.1f: %s)\n",
            map, Goal, Verdict(map, Goal), paint, Goal, Verdict(paint, Goal));
    }
    return done();
}
