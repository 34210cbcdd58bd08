// The project file reader on arbitrary bytes. A project file that reads is
// written back as the project saves it: the save reads back as the same
// project and keeps every row the reader did not take, byte for byte.
#include <cstdio>
#include <cstdlib>

#include "tests/FuzzBounds.h"
#include "tests/datastore/StoreRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    UseFuzzDeviceRoot();
    const std::string broke = roundtrip::ProjectRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broke.empty()) {
        std::fprintf(stderr, "%s\n", broke.c_str());
        std::abort();
    }
    return 0;
}
