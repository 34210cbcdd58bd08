#include "platform/base/LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// Below this a mapping of its own would waste most of a large page.
constexpr size_t kOwnMappingFrom = size_t(1) << 20;

size_t MappedLength(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

class LargePageResource final : public std::pmr::memory_resource {
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        if (bytes < kOwnMappingFrom || alignment > kLargePage)
            return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        void* block = MapLargePages(bytes);
        if (!block) throw std::bad_alloc();
        return block;
    }
    void do_deallocate(void* p, size_t bytes, size_t alignment) override
    {
        if (bytes < kOwnMappingFrom || alignment > kLargePage) {
            std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
            return;
        }
        UnmapLargePages(p, bytes);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

void* MapLargePages(size_t bytes)
{
    // Map one large page more than needed, then give back what lies before the first
    // boundary and after the block's last large page.
    const size_t length = MappedLength(bytes ? bytes : 1);
    void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // A hint: the kernel may decline, and the block is sound either way.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void UnmapLargePages(void* block, size_t bytes)
{
    if (block) munmap(block, MappedLength(bytes ? bytes : 1));
}

void PrefaultForWriting(void* begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    // A page holding any byte of the range is mapped, so the range may be widened to
    // whole pages; backing a page changes none of its bytes.
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes + kPage - 1) & ~(kPage - 1);
    if (bytes > 0) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

std::pmr::memory_resource* LargePages()
{
    // Never destroyed: arenas of objects destroyed late give their blocks back to it.
    static LargePageResource* resource = new LargePageResource;
    return resource;
}

LargePageArena::~LargePageArena()
{
    for (const Block& b : blocks_) UnmapLargePages(b.base, b.bytes);
}

void* LargePageArena::do_allocate(size_t bytes, size_t alignment)
{
    if (alignment > kLargePage) throw std::bad_alloc();
    if (next_) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + alignment - 1) & ~uintptr_t(alignment - 1);
        if (at <= reinterpret_cast<uintptr_t>(end_) && bytes <= reinterpret_cast<uintptr_t>(end_) - at) {
            next_ = reinterpret_cast<char*>(at + bytes);
            return reinterpret_cast<void*>(at);
        }
    }
    const bool own = bytes > kLargePage / 2;
    const size_t length = own ? bytes : kLargePage;
    blocks_.reserve(blocks_.size() + 1);
    void* block = MapLargePages(length);
    if (!block) throw std::bad_alloc();
    blocks_.push_back({block, length});
    // A block of its own leaves the current block to go on filling.
    if (own) return block;
    next_ = static_cast<char*>(block) + bytes;
    end_ = static_cast<char*>(block) + kLargePage;
    return block;
}
