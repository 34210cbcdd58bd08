#include <vector>

#include "tests/image/FuzzDecode.h"
#include "tests/image/PngChunks.h"
#include "tests/FuzzBounds.h"

// Mutations of a header would never pass libpng's CRC check: the CRCs are mended
// first, so the decoder sees the headers the fuzzer makes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    std::vector<uint8_t> png(data, data + size);
    MendPngCrcs(png.data(), png.size());
    return FuzzDecode(png.data(), png.size(), DIB_TYPE_PNG, false);
}
