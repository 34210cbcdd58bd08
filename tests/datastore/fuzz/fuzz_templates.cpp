// Attribute templates and option lists on arbitrary bytes. The first save of
// what was read reads back as the same templates with the same kept lines, and
// holds every kept line byte for byte.
#include <cstdio>
#include <cstdlib>

#include "tests/FuzzBounds.h"
#include "tests/datastore/StoreRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    UseFuzzDeviceRoot();
    const std::string broke = roundtrip::TemplatesRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broke.empty()) {
        std::fprintf(stderr, "%s\n", broke.c_str());
        std::abort();
    }
    PropertyTemplate options;
    options.ImportOptions(L"\\t.pm");
    return 0;
}
