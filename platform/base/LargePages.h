// Memory for what a program makes by the hundred thousand and frees all at once (the
// entities of a drawing, the features of a layer): blocks of a megabyte or more come
// from mappings that start and end on 2 MB boundaries and are asked for in large
// pages, so filling them costs a page fault every 2 MB instead of every 4 KB. Smaller
// requests come from the heap. The kernel may decline the large pages; the memory
// is sound either way.
#pragma once

#include <cstddef>
#include <memory_resource>

// A memory resource without state: one serves the whole program. Meant as the
// upstream of a std::pmr::monotonic_buffer_resource, or for one large array.
std::pmr::memory_resource* LargePages();

// A zeroed mapping of at least `bytes`, starting and ending on 2 MB boundaries, asked
// for in large pages; nullptr when memory is short. Given back with UnmapLargePages
// and the same size.
void* MapLargePages(size_t bytes);
void UnmapLargePages(void* block, size_t bytes);
