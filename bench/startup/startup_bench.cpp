// Starts programs on the X display in $DISPLAY and measures, for each, the time from start to its
// first top-level window being mapped, the processor time it used until then (all its threads;
// less disturbed by other load on the machine than the wall time), and its peak resident memory
// (after it has run for a settling time and been ended with SIGTERM). Runs alternate between the
// programs; medians are printed. With two programs, the first is compared with the second against
// the goals: start within 1.5 times and peak memory within 15 MB of the second.
//
// The ratios depend on the machine's load (waiting for a processor hides the extra work): it
// waits up to --wait-load seconds for the load average to fall below 1, prints the load at the
// start and at the end beside the figures, and marks them not comparable when either was 1 or
// more. The last line is a row for the table in docs/performance.md.
//
//   startup_bench [--runs N] [--settle-ms MS] [--wait-load S] NAME=PROGRAM [NAME=PROGRAM ...]

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string name;
    std::string path;
    std::vector<double> showMs;
    std::vector<double> cpuMs;
    std::vector<double> peakMb;
};

struct Sample {
    double showMs = 0;
    double cpuMs = 0;
    double peakMb = 0;
};

// The processor time the process's threads have used so far, from /proc/PID/task/*/schedstat.
double cpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += ns / 1e6;
    }
    closedir(dir);
    return total;
}

// The one-minute load average.
double loadAverage() {
    std::ifstream file("/proc/loadavg");
    double load = -1;
    file >> load;
    return load;
}

// Waits for the load average to fall below 1, at most `seconds`; the load it ended with.
double waitForQuiet(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    double load = loadAverage();
    if (load >= 1 && seconds > 0)
        std::printf("load average %.2f: waiting up to %d s for it to fall below 1\n", load,
                    seconds);
    while (load >= 1 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        load = loadAverage();
    }
    return load;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits for a top-level window to be mapped; false after the time-out.
bool waitForMap(xcb_connection_t* x, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const int fd = xcb_get_file_descriptor(x);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const bool mapped =
                (event->response_type & ~0x80) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped)
                return true;
        }
        if (xcb_connection_has_error(x))
            return false;
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    }
    return false;
}

std::optional<Sample> measure(xcb_connection_t* x, const std::string& path,
                              std::chrono::milliseconds settle) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool shown = waitForMap(x, std::chrono::seconds(30));
    const auto shownAt = Clock::now();
    const double cpu = cpuMs(pid);
    std::this_thread::sleep_for(settle);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!shown)
        return std::nullopt;
    Sample sample;
    sample.showMs = std::chrono::duration<double, std::milli>(shownAt - start).count();
    sample.cpuMs = cpu;
    sample.peakMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    return sample;
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 20;
    int settleMs = 2000;
    int waitLoad = 60;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--settle-ms" && i + 1 < argc) {
            settleMs = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--wait-load" && i + 1 < argc) {
            waitLoad = std::max(0, std::atoi(argv[++i]));
        } else if (const auto eq = arg.find('='); eq != std::string::npos) {
            programs.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}, {}});
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--settle-ms MS] [--wait-load S] NAME=PROGRAM...\n",
                         argv[0]);
            return 2;
        }
    }
    if (programs.empty())
        return 2;

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_bench: cannot open the X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const double loadBefore = waitForQuiet(waitLoad);
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            const auto sample = measure(x, program.path, std::chrono::milliseconds(settleMs));
            if (!sample) {
                std::fprintf(stderr, "startup_bench: %s showed no window\n", program.name.c_str());
                xcb_disconnect(x);
                return 1;
            }
            program.showMs.push_back(sample->showMs);
            program.cpuMs.push_back(sample->cpuMs);
            program.peakMb.push_back(sample->peakMb);
        }
    }
    xcb_disconnect(x);
    const double loadAfter = loadAverage();
    const bool comparable = loadBefore < 1 && loadAfter < 1;

    std::printf("%-10s %18s %22s %14s\n", "program", "first window (ms)", "CPU until then (ms)",
                "peak RSS (MB)");
    for (const Program& program : programs)
        std::printf("%-10s %18.1f %22.1f %14.1f\n", program.name.c_str(), median(program.showMs),
                    median(program.cpuMs), median(program.peakMb));
    std::printf("(medians of %d runs, each ended %d ms after its first window)\n", runs, settleMs);
    std::printf("load average %.2f at the start, %.2f at the end: %s\n", loadBefore, loadAfter,
                comparable ? "comparable (below 1)"
                           : "NOT COMPARABLE (the goals are judged at a load below 1)");

    if (programs.size() >= 2) {
        const double ratio = median(programs[0].showMs) / median(programs[1].showMs);
        const double cpuRatio = median(programs[0].cpuMs) / median(programs[1].cpuMs);
        const double extra = median(programs[0].peakMb) - median(programs[1].peakMb);
        const char* const unjudged = "not judged";
        std::printf("%s against %s: start %.2f times, CPU %.2f times (goal at most 1.5 for both: "
                    "%s), peak memory %+.1f MB (goal at most +15: %s)\n",
                    programs[0].name.c_str(), programs[1].name.c_str(), ratio, cpuRatio,
                    !comparable                       ? unjudged
                    : ratio <= 1.5 && cpuRatio <= 1.5 ? "met"
                                                      : "missed",
                    extra, extra <= 15 ? "met" : "missed");
        std::printf("| load average | %s first window | %s | ratio | CPU ratio | extra memory |\n",
                    programs[0].name.c_str(), programs[1].name.c_str());
        std::printf("| %.2f–%.2f%s | %.1f ms | %.1f ms | %.2f × | %.2f × | %+.1f MB |\n",
                    loadBefore, loadAfter, comparable ? "" : " (not comparable)",
                    median(programs[0].showMs), median(programs[1].showMs), ratio, cpuRatio, extra);
    }
    return 0;
}
