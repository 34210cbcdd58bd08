#include "image/DibBlock.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Below this a bitmap comes from the heap: a few small pages are cheap, and a
// mapping of its own would waste most of a large page.
constexpr size_t kOwnMappingFrom = 4 * kLargePage;

size_t MappedLength(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }
}  // namespace

uint8_t* AllocateDibBlock(size_t bytes) {
    if (bytes < kOwnMappingFrom) return static_cast<uint8_t*>(std::calloc(1, bytes ? bytes : 1));
    // Map one large page more than needed, then give back what lies before the
    // first boundary and after the block's last large page.
    const size_t length = MappedLength(bytes);
    void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // A hint: the kernel may decline, and the block is sound either way.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

void FreeDibBlock(uint8_t* block, size_t bytes) {
    if (!block) return;
    if (bytes < kOwnMappingFrom) {
        std::free(block);
        return;
    }
    munmap(block, MappedLength(bytes));
}
