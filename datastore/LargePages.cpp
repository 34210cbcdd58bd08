#include "datastore/LargePages.h"

#include <sys/mman.h>

void* AllocateLargePageBlock(size_t bytes) {
    void* block = nullptr;
    if (bytes >= kLargePageBytes && bytes % kLargePageBytes == 0) {
        block = std::aligned_alloc(kLargePageBytes, bytes);
        if (block) madvise(block, bytes, MADV_HUGEPAGE);
    } else {
        block = std::malloc(bytes ? bytes : 1);
    }
    if (!block) throw std::bad_alloc();
    return block;
}
