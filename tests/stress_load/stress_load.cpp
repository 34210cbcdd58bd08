// Keeps the cores busy while `scripts/test --stress` runs the suite beside it:
// a test that waits on a pause instead of on its condition fails here where a
// quiet machine lets it pass.
//   stress_load [THREADS [SECONDS]]
// THREADS busy threads (twice the cores unless told), for at most SECONDS
// (six hours unless told); it also ends when its parent does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const long threads = argc > 1 ? std::atol(argv[1]) : 2L * cores;
    const long seconds = argc > 2 ? std::atol(argv[2]) : 6L * 3600;
    if (threads < 1 || seconds < 1) {
        std::fprintf(stderr, "usage: stress_load [THREADS [SECONDS]]\n");
        return 2;
    }
    // A stress run that is stopped leaves no load behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 0;
    static std::atomic<bool> stop{false};
    static std::atomic<unsigned long> result{0};
    std::vector<std::thread> busy;
    for (long i = 0; i < threads; ++i)
        busy.emplace_back([] {
            // Arithmetic in short strides so the flag is seen; its result is kept,
            // so the compiler cannot drop it.
            unsigned long x = 88172645463325252ul;
            while (!stop.load(std::memory_order_relaxed))
                for (int k = 0; k < 100000; ++k) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                }
            result.fetch_xor(x, std::memory_order_relaxed);
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread& t : busy)
        t.join();
    return 0;
}
