/*
 * Blocks given back are held in a short list, oldest first, and a later request is served from it
 * before fresh memory is allocated. One mutex guards the list and its byte total across threads.
 * Contents are not cleared, so a reused block still holds its former data.
 */
#include "datastore/LargePages.h"

#include <sys/mman.h>

#include <mutex>
#include <vector>

namespace {

constexpr size_t kKeptFrom = size_t(64) << 10;
constexpr size_t kKeptBytes = size_t(8) << 20;
constexpr size_t kKeptBlocks = 16;

struct KeptBlock {
    void* block;
    size_t bytes;
};

// Never destroyed: tables freed as the program ends may still give blocks back.
std::mutex& KeptLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<KeptBlock>& Kept() {
    static auto* kept = new std::vector<KeptBlock>;
    return *kept;
}
// Sum of the bytes fields in Kept(); read and changed only under KeptLock().
size_t keptBytes = 0;

}  // namespace

void* AllocateLargePageBlock(size_t bytes) {
    void* block = nullptr;
    if (bytes >= kLargePageBytes && bytes % kLargePageBytes == 0) {
        block = std::aligned_alloc(kLargePageBytes, bytes);
        if (block) madvise(block, bytes, MADV_HUGEPAGE);
    } else {
        // malloc(0) may return null, which would be taken for failure below.
        block = std::malloc(bytes ? bytes : 1);
    }
    if (!block) throw std::bad_alloc();
    return block;
}

void* TakeLargePageBlock(size_t bytes) {
    if (bytes >= kKeptFrom) {
        std::lock_guard<std::mutex> hold(KeptLock());
        std::vector<KeptBlock>& kept = Kept();
        // The smallest kept block that fits without wasting more than half of it.
        auto best = kept.end();
        // For 100 kB, a kept 160 kB block qualifies (half is 80), a 256 kB one does not (half is
        // 128).
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == kept.end() || it->bytes < best->bytes)) best = it;
        if (best != kept.end()) {
            void* block = best->block;
            keptBytes -= best->bytes;
            kept.erase(best);
            return block;
        }
    }
    return AllocateLargePageBlock(bytes);
}

void FreeLargePageBlock(void* block, size_t bytes) {
    if (!block) return;
    // A block above the cap would empty the list and still not fit.
    if (bytes >= kKeptFrom && bytes <= kKeptBytes) {
        std::lock_guard<std::mutex> hold(KeptLock());
        std::vector<KeptBlock>& kept = Kept();
        // Room is made by dropping the oldest kept blocks.
        while (!kept.empty() && (kept.size() >= kKeptBlocks || keptBytes + bytes > kKeptBytes)) {
            std::free(kept.front().block);
            keptBytes -= kept.front().bytes;
            kept.erase(kept.begin());
        }
        kept.push_back({block, bytes});
        keptBytes += bytes;
        return;
    }
    std::free(block);
}
