// The coordinate library reader and every import layout on arbitrary bytes. The
// library's first save reads back as the same points and the same kept lines,
// and holds every kept line byte for byte.
#include <cstdio>
#include <cstdlib>

#include "tests/FuzzBounds.h"
#include "tests/datastore/StoreRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    UseFuzzDeviceRoot();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundtrip::WriteInput(L"\\CorLib.dat", bytes);
    for (int format = 0; format <= 10; ++format) {
        CCorLib import(L"\\", L"\\");
        import.nImportFormat = format;
        import.nImportSeparator = format % 2;
        import.nImportAngleFormat = format % 6;
        import.ImportTextFile(L"\\CorLib.dat", 2);
        for (const auto& p : import.m_AllPoints) CorLibPointToTarget(p);
    }
    const std::string broke = roundtrip::CorLibRoundTrip(bytes);
    if (!broke.empty()) {
        std::fprintf(stderr, "%s\n", broke.c_str());
        std::abort();
    }
    return 0;
}
