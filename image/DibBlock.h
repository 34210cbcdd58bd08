// Memory for a bitmap, zeroed so that rows a truncated file never reaches show
// black. A large bitmap gets a mapping of its own that starts on a 2 MB
// boundary and ends on one, all of it asked for in large pages: a fresh
// 4096 x 4096 picture then costs some 24 page faults instead of 12,000, and
// none of them on the small pages a block straddling a boundary would leave.
#pragma once
#include <cstddef>
#include <cstdint>

// A zeroed block of that many bytes, or nullptr when memory is short.
uint8_t* AllocateDibBlock(size_t bytes);
// Frees a block from AllocateDibBlock of that same size (nullptr is fine).
void FreeDibBlock(uint8_t* block, size_t bytes);
