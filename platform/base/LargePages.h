// Memory for what a program makes by the hundred thousand and frees all at once (the
// entities of a drawing, the features of a layer): blocks of a megabyte or more come
// from mappings that start and end on 2 MB boundaries and are asked for in large
// pages, so filling them costs a page fault every 2 MB instead of every 4 KB. Smaller
// requests come from the heap. The kernel may decline the large pages; the memory
// is sound either way.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

// A memory resource without state: one serves the whole program. Meant as the
// upstream of a std::pmr::monotonic_buffer_resource, or for one large array.
std::pmr::memory_resource* LargePages();

// A zeroed mapping of at least `bytes`, starting and ending on 2 MB boundaries, asked
// for in large pages; nullptr when memory is short. Given back with UnmapLargePages
// and the same size.
void* MapLargePages(size_t bytes);
void UnmapLargePages(void* block, size_t bytes);

// Asks the kernel to back the fresh memory about to be written, every 4 kB page that
// [begin, begin + bytes) touches, in one call, as writing them would: on a virtual
// machine the fault of each first touch costs some 10 us, twenty times what the page
// costs this way. Pages already backed are left as they are; where the kernel cannot
// (before Linux 5.14), nothing happens and the writes fault as before.
void PrefaultForWriting(void* begin, size_t bytes);

// Objects made by the thousand and freed all at once (the features of a layer): handed
// out from blocks of exactly one 2 MB page each, so a layer touches only the pages its
// objects fill (a monotonic_buffer_resource's blocks carry a footer just past their
// size, which costs a whole further large page for a few bytes). A request of more
// than half a block gets a mapping of its own. Freeing one object does nothing; the
// blocks go back when the arena is destroyed.
class LargePageArena final : public std::pmr::memory_resource {
public:
    LargePageArena() = default;
    ~LargePageArena() override;
    LargePageArena(const LargePageArena&) = delete;
    LargePageArena& operator=(const LargePageArena&) = delete;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Block {
        void* base;
        size_t bytes;
    };
    std::vector<Block> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};
