/*
 * Fuzzes the icon decoder through FuzzDecode under a memory bound, without drawing.
 */
#include "tests/FuzzBounds.h"
#include "tests/image/FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    return FuzzDecode(data, size, DIB_TYPE_ICO, false);
}
