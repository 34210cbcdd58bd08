// Runs one program and writes its wall time, user and system CPU time and peak
// resident memory, for scripts/bench_pairs.sh:
//   run_timed OUTFILE PROGRAM [ARGS...]
// OUTFILE gets one line, "WALL USER SYSTEM PEAK" (seconds, seconds, seconds, kB);
// the exit status is the program's (128 + the signal when one ended it). The
// clock starts just before the program is spawned and stops when it has been
// reaped, so the figure holds the program's own start, run and exit and nothing
// of the shell that runs this (a fork of the shell and two of date cost tens of
// milliseconds on a loaded machine); CPU times come to the microsecond from the
// kernel, not rounded to 10 ms as /usr/bin/time prints them.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

extern char** environ;

namespace {

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_timed OUTFILE PROGRAM [ARGS...]\n");
        return 2;
    }
    const double start = Now();
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ); err != 0) {
        errno = err;
        std::perror(argv[2]);
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    const double wall = Now() - start;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(out, "%.6f %.6f %.6f %ld\n", wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
                 usage.ru_maxrss);
    std::fclose(out);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
