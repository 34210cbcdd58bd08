// A device root of its own for a fuzz run, and the input written to one file in it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/DeviceFs.h"

inline void WriteFuzzInput(const std::wstring& devicePath, const uint8_t* data, size_t size) {
    static bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-store-XXXXXX";
        const char* dir = mkdtemp(pattern);
        return dir && SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
    std::ofstream(*ResolveHostPath(devicePath), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
