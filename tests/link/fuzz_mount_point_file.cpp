// The mount-point list file as found on the device: any bytes give at most 201
// entries, none of them empty or holding a line break.
#include <cstdint>

#include "receiver/link/MountPointFile.h"
#include "tests/FuzzDevice.h"
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    WriteFuzzInput(MountPointFilePath(), data, size);
    const std::vector<std::wstring> entries = ReadMountPointFile();
    if (entries.size() > 201) __builtin_trap();
    for (const std::wstring& e : entries)
        if (e.empty() || e.find_first_of(L"\r\n") != std::wstring::npos) __builtin_trap();
    return 0;
}
