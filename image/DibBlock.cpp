#include "image/DibBlock.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/LargePages.h"

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Below this a bitmap comes from the heap: a few small pages are cheap, and a
// mapping of its own would waste most of a large page.
constexpr size_t kOwnMappingFrom = 4 * kLargePage;
// Heap bitmaps from this size up are kept for the next bitmap of the same size
// when freed. The heap gives such a block back to the kernel on free (it lies at
// the heap's top, or past the allocator's mapping threshold), so a map redraw that
// decodes tile after tile paid a system call and a page fault for every 4 kB of
// every tile; a kept block is warm and only needs zeroing.
constexpr size_t kKeepFrom = 64 * 1024;
// At most this many blocks and bytes are kept: a screenful of tiles.
constexpr size_t kKeptBlocks = 16;
constexpr size_t kKeptBytes = size_t(4) << 20;
constexpr size_t kPage = 4096;

bool Kept(size_t bytes) { return bytes >= kKeepFrom && bytes < kOwnMappingFrom; }
// Kept sizes are whole pages, so bitmaps of a few bytes' difference share blocks.
size_t KeptSize(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

class FreedBlocks {
public:
    // A kept block of that (whole-page) size, zeroed, or nullptr.
    uint8_t* Take(size_t size)
    {
        uint8_t* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = count_; i-- > 0;) {
                if (sizes_[i] != size) continue;
                block = blocks_[i];
                bytes_ -= size;
                --count_;
                blocks_[i] = blocks_[count_];
                sizes_[i] = sizes_[count_];
                break;
            }
        }
        if (block) std::memset(block, 0, size);
        return block;
    }
    // Keeps the block when there is room; false when the caller must free it.
    bool Keep(uint8_t* block, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == kKeptBlocks || bytes_ + size > kKeptBytes) return false;
        blocks_[count_] = block;
        sizes_[count_] = size;
        ++count_;
        bytes_ += size;
        return true;
    }

private:
    std::mutex mutex_;
    uint8_t* blocks_[kKeptBlocks] = {};
    size_t sizes_[kKeptBlocks] = {};
    size_t count_ = 0;
    size_t bytes_ = 0;
};

FreedBlocks& Freed()
{
    // Never destroyed: bitmaps of static objects are freed after the others are gone.
    static FreedBlocks* freed = new FreedBlocks;
    return *freed;
}
}  // namespace

uint8_t* AllocateDibBlock(size_t bytes) {
    if (Kept(bytes)) {
        const size_t size = KeptSize(bytes);
        if (uint8_t* block = Freed().Take(size)) return block;
        return static_cast<uint8_t*>(std::calloc(1, size));
    }
    if (bytes < kOwnMappingFrom) return static_cast<uint8_t*>(std::calloc(1, bytes ? bytes : 1));
    return static_cast<uint8_t*>(MapLargePages(bytes));
}

void FreeDibBlock(uint8_t* block, size_t bytes) {
    if (!block) return;
    if (Kept(bytes)) {
        if (!Freed().Keep(block, KeptSize(bytes))) std::free(block);
        return;
    }
    if (bytes < kOwnMappingFrom) {
        std::free(block);
        return;
    }
    UnmapLargePages(block, bytes);
}
