// The memory bound of a fuzz target: while one input is read, the bytes the
// heap holds beyond what it held before may grow to at most
// min(multiple x input size, caller's bound) + 8 MB; more stops the run like a
// crash. The multiple and the caller's bound are the ones the target states
// (MEMORY_MULTIPLE and CALLER_MB of pelagor_add_fuzz): a reader whose memory is
// bounded by what its caller can show (a picture's decode limit) states the
// second, a reader bounded only by its input the first.
// Counted through the sanitizer's allocation hooks, so only in builds with
// AddressSanitizer (the fuzz preset, the asan replays); elsewhere it counts
// nothing. PELAGOR_FUZZ_MEMORY_REPORT=1 in the environment prints, at exit,
// the largest growth seen and the largest growth per input byte;
// PELAGOR_FUZZ_MEMORY_REPORT=each prints every input's growth as well.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define PELAGOR_COUNTS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELAGOR_COUNTS_HEAP 1
#endif
#endif

#ifdef PELAGOR_COUNTS_HEAP
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships no header for the allocator's hooks, though its runtime has them.
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif
#endif

namespace fuzzbounds {
inline std::atomic<int64_t> live{0};
inline std::atomic<int64_t> peak{0};
inline bool counting = false;
inline bool each = false;

struct Seen {
    int64_t largest = 0, largestInput = 0;
    double perByte = 0;
    int64_t perByteInput = 0, perByteGrowth = 0;
    size_t inputs = 0;
};
// Inputs shorter than this are left out of the figure per input byte: the fixed
// room, not the input, is what bounds them.
inline constexpr int64_t kPerByteFrom = 1024;
inline Seen seen;

#ifdef PELAGOR_COUNTS_HEAP
inline void OnMalloc(const volatile void*, size_t size) {
    const int64_t now = live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t was = peak.load(std::memory_order_relaxed);
    while (now > was && !peak.compare_exchange_weak(was, now, std::memory_order_relaxed)) {
    }
}
inline void OnFree(const volatile void* p) {
    if (p) live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
                          std::memory_order_relaxed);
}
#endif

inline void Report() {
    std::fprintf(stderr,
                 "heap growth over %zu inputs: largest %lld bytes (input of %lld bytes); "
                 "most per input byte %.1f (%lld bytes for an input of %lld)\n",
                 seen.inputs, static_cast<long long>(seen.largest), static_cast<long long>(seen.largestInput),
                 seen.perByte, static_cast<long long>(seen.perByteGrowth), static_cast<long long>(seen.perByteInput));
}

inline bool Start() {
#ifdef PELAGOR_COUNTS_HEAP
    // Allocations made before the hooks are unknown to the count: only growth is measured.
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    if (const char* report = std::getenv("PELAGOR_FUZZ_MEMORY_REPORT")) {
        each = std::string_view(report) == "each";
        std::atexit(Report);
    }
    return true;
#else
    return false;
#endif
}
}  // namespace fuzzbounds

#ifndef PELAGOR_FUZZ_MEMORY_MULTIPLE
#define PELAGOR_FUZZ_MEMORY_MULTIPLE 0  // no bound in the input's size: the caller's bound alone
#endif
#ifndef PELAGOR_FUZZ_CALLER_MB
#define PELAGOR_FUZZ_CALLER_MB 0  // no bound from the caller: the input's multiple alone
#endif
static_assert(PELAGOR_FUZZ_MEMORY_MULTIPLE > 0 || PELAGOR_FUZZ_CALLER_MB > 0,
              "a fuzz target states MEMORY_MULTIPLE or CALLER_MB");

class FuzzMemoryBound {
public:
    static constexpr size_t kFixedBytes = 8u << 20;  // room for a store's first 2 MB blocks (features, vertices)
    explicit FuzzMemoryBound(size_t inputSize, size_t multiple = PELAGOR_FUZZ_MEMORY_MULTIPLE,
                             size_t callerBytes = size_t(PELAGOR_FUZZ_CALLER_MB) << 20,
                             size_t fixedBytes = kFixedBytes)
        : size_(static_cast<int64_t>(inputSize)), limit_(Limit(inputSize, multiple, callerBytes, fixedBytes)) {
        static const bool counting = fuzzbounds::Start();
        counting_ = counting;
        base_ = fuzzbounds::live.load();
        fuzzbounds::peak.store(base_);
    }
    FuzzMemoryBound(const FuzzMemoryBound&) = delete;
    FuzzMemoryBound& operator=(const FuzzMemoryBound&) = delete;
    ~FuzzMemoryBound() {
        if (!counting_) return;
        const int64_t growth = fuzzbounds::peak.load() - base_;
        fuzzbounds::Seen& s = fuzzbounds::seen;
        ++s.inputs;
        if (growth > s.largest) {
            s.largest = growth;
            s.largestInput = size_;
        }
        const double perByte = static_cast<double>(growth) / static_cast<double>(size_ > 0 ? size_ : 1);
        if (size_ >= fuzzbounds::kPerByteFrom && perByte > s.perByte) {
            s.perByte = perByte;
            s.perByteInput = size_;
            s.perByteGrowth = growth;
        }
        if (fuzzbounds::each)
            std::fprintf(stderr, "heap grew by %lld bytes reading %lld bytes\n", static_cast<long long>(growth),
                         static_cast<long long>(size_));
        if (growth > limit_) {
            std::fprintf(stderr, "heap grew by %lld bytes reading %lld bytes: over the bound of %lld\n",
                         static_cast<long long>(growth), static_cast<long long>(size_),
                         static_cast<long long>(limit_));
            __builtin_trap();
        }
    }

    // min(multiple x size, caller's bytes) + fixed; a zero multiple or caller's bound is none.
    static int64_t Limit(size_t size, size_t multiple, size_t callerBytes, size_t fixedBytes) {
        size_t bound = SIZE_MAX;
        if (multiple > 0) bound = size > SIZE_MAX / multiple ? SIZE_MAX : multiple * size;
        if (callerBytes > 0 && callerBytes < bound) bound = callerBytes;
        return static_cast<int64_t>(bound > (size_t(1) << 60) ? (size_t(1) << 60) : bound + fixedBytes);
    }

private:
    int64_t size_;
    int64_t limit_;
    int64_t base_ = 0;
    bool counting_ = false;
};
