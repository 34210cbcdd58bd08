// The record file reader on arbitrary bytes. The first save keeps every row the
// reader took with the same meaning (each vertex as the writer writes it, read as
// the kind its own section word names) and every other row byte for byte, and
// reads back as the same records.
#include <cstdio>
#include <cstdlib>

#include "tests/FuzzBounds.h"
#include "tests/datastore/StoreRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    UseFuzzDeviceRoot();
    const std::string broke = roundtrip::SogRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broke.empty()) {
        std::fprintf(stderr, "%s\n", broke.c_str());
        std::abort();
    }
    return 0;
}
