// Start-up to first paint of programs started in turn, round after round, each
// ended at its first paint by a hook (first_paint.h) or by itself. Prints, for
// each program, the medians of its wall time (start to the "painted" line on
// its standard output), of its processor time (user and system, all its
// threads) and of its peak memory (maximum resident set), and the three as
// ratios to the first program's, the yardstick:
//
//   startup_bench [--preload HOOK] [--launcher LAUNCHER] RUNS PROGRAM... [-- ARGUMENT...]
//
// HOOK is preloaded (LD_PRELOAD) into every program alike (Linux: the
// first-paint library, libfirst_paint_hook.so). LAUNCHER starts each program
// (Wine's loader for Windows programs). The ARGUMENTs go to every program.
// One line for each program:
//
//   PROGRAM WALL_MS CPU_MS PEAK_MIB WALL_RATIO CPU_RATIO MEMORY_RATIO
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double ms = -1;    // fork to the "painted" line; negative on failure
    double cpu_ms = 0; // user and system time of the process
    double mib = 0;    // peak resident memory
};

Run run_to_first_paint(std::vector<char*> argv) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("painted") != std::string::npos) {
            run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.ms = -1;
    }
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--preload HOOK] [--launcher LAUNCHER] RUNS PROGRAM... "
                 "[-- ARGUMENT...]\n",
                 self);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* hook = nullptr;
    const char* launcher = nullptr;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--preload") == 0) {
            hook = argv[i + 1];
        } else if (std::strcmp(argv[i], "--launcher") == 0) {
            launcher = argv[i + 1];
        } else {
            return usage(argv[0]);
        }
    }
    std::vector<char*> programs, arguments;
    for (int j = i + 1; j < argc; ++j) {
        if (std::strcmp(argv[j], "--") == 0) {
            arguments.assign(argv + j + 1, argv + argc);
            break;
        }
        programs.push_back(argv[j]);
    }
    if (i >= argc || std::atoi(argv[i]) < 1 || programs.empty()) {
        return usage(argv[0]);
    }
    if (hook != nullptr) {
        setenv("LD_PRELOAD", hook, 1);
    }
    const int runs = std::atoi(argv[i]);
    const std::size_t n = programs.size();
    std::vector<std::vector<double>> ms(n), cpu_ms(n), mib(n);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t p = 0; p < n; ++p) {
            std::vector<char*> command;
            if (launcher != nullptr) {
                command.push_back(const_cast<char*>(launcher));
            }
            command.push_back(programs[p]);
            command.insert(command.end(), arguments.begin(), arguments.end());
            const Run run = run_to_first_paint(command);
            if (run.ms < 0) {
                std::fprintf(stderr, "run %d: %s ended without painting\n", round + 1, programs[p]);
                return 1;
            }
            ms[p].push_back(run.ms);
            cpu_ms[p].push_back(run.cpu_ms);
            mib[p].push_back(run.mib);
        }
    }
    const double base_ms = median(ms[0]), base_cpu = median(cpu_ms[0]), base_mib = median(mib[0]);
    for (std::size_t p = 0; p < n; ++p) {
        const double t = median(ms[p]), c = median(cpu_ms[p]), m = median(mib[p]);
        std::printf("%s %.1f %.1f %.1f %.2f %.2f %.2f\n", programs[p], t, c, m, t / base_ms,
                    c / base_cpu, m / base_mib);
    }
    return 0;
}
