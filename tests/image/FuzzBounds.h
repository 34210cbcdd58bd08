#pragma once
// The decode limit the picture fuzz targets give their decoders, as a map gives a tile
// (what the caller can show): docs/fuzzing.md states the memory and time each target
// runs under, derived from it.
#include <cstdint>

inline constexpr uint64_t kFuzzDecodeLimit = 4ull << 20;
