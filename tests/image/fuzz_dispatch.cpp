#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"
#include "tests/image/FuzzDecode.h"

// Any bytes, every decoder in turn, then drawing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeStockObjects();
    FuzzMemoryBound bound(size);
    return FuzzDecode(data, size, DIB_TYPE_UNKNOWN, true);
}
