// A device root of its own for a fuzz run (removed at exit, kept in memory when it
// can be), and the input written to one file in it. Plain writes: a fuzz run makes
// thousands a second.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/DeviceFs.h"
#include "platform/base/FileStamp.h"

// Sets up the run's device root once.
inline void UseFuzzDeviceRoot() {
    static bool ready = [] {
        // In memory where there is a memory file system: readers that rewrite
        // (a sync and a rename for each) then cost no disk.
        char inMemory[] = "/dev/shm/pelagor-fuzz-device-XXXXXX";
        char onDisk[] = "/tmp/pelagor-fuzz-device-XXXXXX";
        const char* dir = mkdtemp(inMemory);
        if (!dir) dir = mkdtemp(onDisk);
        if (!dir || !SetDeviceRoot(dir)) return false;
        static const std::string root = dir;
        std::atexit([] { std::filesystem::remove_all(root); });
        return true;
    }();
    if (!ready) std::abort();
}

// Writes a file below the device root in use.
inline void WriteDeviceBytes(const std::wstring& devicePath, const uint8_t* data, size_t size) {
    CreateDirectoryW(DeviceParent(devicePath));
    std::ofstream out(*ResolveHostPath(devicePath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();
    // A fresh input, not a change behind a reader's back: what the last round read is forgotten.
    ForgetFileRead(devicePath);
}

inline void WriteFuzzInput(const std::wstring& devicePath, const uint8_t* data, size_t size) {
    UseFuzzDeviceRoot();
    WriteDeviceBytes(devicePath, data, size);
}
