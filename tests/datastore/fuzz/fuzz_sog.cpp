// The record file reader on arbitrary bytes. The first save keeps every row the
// reader took with the same meaning (each vertex as the writer writes it, read as
// the kind its own section word names) and every other row byte for byte, and
// reads back as the same records. The same holds with the input's first line
// stretched beyond any record, which the reader keeps by its place in the file
// and the save copies from there.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datastore/FileLines.h"

#include "tests/FuzzBounds.h"
#include "tests/datastore/StoreRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    UseFuzzDeviceRoot();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string broke = roundtrip::SogRoundTrip(input);
    if (broke.empty()) {
        const std::string_view first = input.substr(0, input.find('\n'));
        std::string stretched;
        while (stretched.size() <= TextFileLines::kMaxTextBytes) stretched += first.empty() ? std::string_view("x") : first;
        stretched += input.substr(first.size());
        broke = roundtrip::SogRoundTrip(stretched);
        if (!broke.empty()) broke = "with the first line stretched: " + broke;
    }
    if (!broke.empty()) {
        std::fprintf(stderr, "%s\n", broke.c_str());
        std::abort();
    }
    return 0;
}
