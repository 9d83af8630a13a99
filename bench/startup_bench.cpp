// Start-up to first paint, for a yardstick program and the program under test,
// started in turn, each ended at its first paint by a preloaded hook. Prints
// the medians of wall time and peak memory (maximum resident set) of both and
// their ratios.
//
//   startup_bench HOOK RUNS YARDSTICK PROGRAM
//
// HOOK is the first-paint library (libfirst_paint_hook.so), preloaded into
// both programs alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double ms = -1; // fork to the "painted" line; negative on failure
    double mib = 0; // peak resident memory
};

Run run_to_first_paint(const char* program) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(program, argv);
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
    run.mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s HOOK RUNS YARDSTICK PROGRAM\n", argv[0]);
        return 2;
    }
    setenv("LD_PRELOAD", argv[1], 1);
    const int runs = std::max(1, std::atoi(argv[2]));
    std::vector<double> base_ms, prog_ms, base_mib, prog_mib;
    for (int i = 0; i < runs; ++i) {
        const Run b = run_to_first_paint(argv[3]);
        const Run p = run_to_first_paint(argv[4]);
        if (b.ms < 0 || p.ms < 0) {
            std::fprintf(stderr, "run %d: %s ended without painting\n", i + 1,
                         b.ms < 0 ? argv[3] : argv[4]);
            return 1;
        }
        base_ms.push_back(b.ms);
        prog_ms.push_back(p.ms);
        base_mib.push_back(b.mib);
        prog_mib.push_back(p.mib);
    }
    const double bt = median(base_ms), pt = median(prog_ms);
    const double bm = median(base_mib), pm = median(prog_mib);
    std::printf("wall time %8.1f ms %8.1f ms   %.2f\n", bt, pt, pt / bt);
    std::printf("peak memory %6.1f MiB %7.1f MiB  %.2f\n", bm, pm, pm / bm);
    return 0;
}
