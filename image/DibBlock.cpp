#include "image/DibBlock.h"

#include <cstdlib>

#include "platform/base/LargePages.h"

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Below this a bitmap comes from the heap: a few small pages are cheap, and a
// mapping of its own would waste most of a large page.
constexpr size_t kOwnMappingFrom = 4 * kLargePage;
}  // namespace

uint8_t* AllocateDibBlock(size_t bytes) {
    if (bytes < kOwnMappingFrom) return static_cast<uint8_t*>(std::calloc(1, bytes ? bytes : 1));
    return static_cast<uint8_t*>(MapLargePages(bytes));
}

void FreeDibBlock(uint8_t* block, size_t bytes) {
    if (!block) return;
    if (bytes < kOwnMappingFrom) {
        std::free(block);
        return;
    }
    UnmapLargePages(block, bytes);
}
