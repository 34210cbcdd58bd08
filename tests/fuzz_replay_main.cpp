// Runs a fuzz target's entry point over every file of a corpus folder, so the
// corpus found by long libFuzzer runs keeps being checked on every build. Each input
// is held to the target's own bounds, as the fuzzer holds it: at most --timeout-s
// seconds of CPU time and a peak resident size of --rss-mb (left out under a
// sanitizer, whose own memory would be counted); a corpus file longer than
// --max-len, which the fuzzer would cut, fails the replay. The heap's growth is
// held to the target's own bound by the target (tests/FuzzBounds.h).
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

uint64_t PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return uint64_t(u.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t rssMb = 0;
    double timeoutS = 0;
    size_t maxLen = 0;
    std::vector<std::filesystem::path> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rss-mb") == 0 && i + 1 < argc) rssMb = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--timeout-s") == 0 && i + 1 < argc) timeoutS = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--max-len") == 0 && i + 1 < argc) maxLen = std::strtoull(argv[++i], nullptr, 10);
        else roots.emplace_back(argv[i]);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: %s [--rss-mb N] [--timeout-s S] [--max-len N] CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    double slowest = 0;
    for (const auto& p : roots) {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (maxLen > 0 && bytes.size() > maxLen) {
                std::fprintf(stderr, "%s holds %zu bytes, beyond the target's %zu\n", f.c_str(), bytes.size(), maxLen);
                return 1;
            }
            const double start = CpuSeconds();
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            const double spent = CpuSeconds() - start;
            slowest = spent > slowest ? spent : slowest;
            ++count;
            if (timeoutS > 0 && spent > timeoutS) {
                std::fprintf(stderr, "%s took %.2f s of CPU time, beyond the target's %.0f s\n", f.c_str(), spent,
                             timeoutS);
                return 1;
            }
            if (!kSanitized && rssMb > 0 && PeakMegabytes() > rssMb) {
                std::fprintf(stderr, "%s raised the peak resident size to %llu MB, beyond the target's %llu MB\n",
                             f.c_str(), static_cast<unsigned long long>(PeakMegabytes()),
                             static_cast<unsigned long long>(rssMb));
                return 1;
            }
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    std::printf("replayed %zu inputs, the slowest in %.3f s of CPU time, peak resident size %llu MB\n", count, slowest,
                static_cast<unsigned long long>(PeakMegabytes()));
    return 0;
}
