// What every benchmark shares, with no window in it: the load, timing a
// piece of work or a child process, and the spread of a figure's rounds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

// The load averages as uptime prints them (1, 5 and 15 minutes).
inline std::string loadAverage() {
    char text[128] = {};
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        double a = 0, b = 0, c = 0;
        if (std::fscanf(file, "%lf %lf %lf", &a, &b, &c) == 3)
            std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", a, b, c);
        std::fclose(file);
    }
    return text;
}

struct Times {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds, all threads (or the child's)
};

inline double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F> Times measure(F &&work) {
    const double wall = clockSeconds(CLOCK_MONOTONIC);
    const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return {clockSeconds(CLOCK_MONOTONIC) - wall, clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

// Runs a program in folder (or here) with its output dropped; CPU time from
// wait4. Exits unless its status is one of those allowed.
inline Times runProcess(const std::vector<std::string> &arguments, const char *folder = nullptr,
                        int allowedStatus = 0) {
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (folder != nullptr)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    const double wall = clockSeconds(CLOCK_MONOTONIC);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double elapsed = clockSeconds(CLOCK_MONOTONIC) - wall;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != allowedStatus)) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return {elapsed, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

struct Spread {
    double min = 0, median = 0, max = 0;
    std::size_t worst = 0; // the round of the max
};

inline Spread spreadOf(const std::vector<double> &values) {
    Spread s;
    if (values.empty())
        return s;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    s.min = sorted.front();
    s.max = sorted.back();
    s.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    s.worst = std::size_t(std::max_element(values.begin(), values.end()) - values.begin());
    return s;
}

} // namespace bench
