// Stream drivers: device names ("COM3:", "\$device\COM12:", "SCS0:") opened with
// CreateFileW and driven with DeviceIoControl. A driver registers under its
// three-letter prefix; CreateFileW finds it by the name's prefix (after a leading
// "\$device\"), and the driver decides from the whole name whether that device
// exists. Closing the handle (CloseHandle) closes the driver's open instance.
// Ordinary files are opened with CFile, not here.
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD OPEN_EXISTING = 3;

// One open instance of a device.
class StreamDevice {
public:
    virtual ~StreamDevice() = default;
    // Returns the error code (ERROR_SUCCESS when done); *returned is the count of bytes written to out.
    virtual DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) = 0;
    // Called once, when the last handle to the instance is closed. Never under a platform lock.
    virtual void Close() {}
};

class StreamDriver {
public:
    virtual ~StreamDriver() = default;
    // Access 0 asks only whether the device exists (a query open); the driver must
    // not claim the device for it. Sets *error and returns null on failure.
    virtual std::shared_ptr<StreamDevice> Open(const std::wstring& name, DWORD access, DWORD share, DWORD* error) = 0;
};

// Replaces any driver of that prefix; null removes it.
void RegisterStreamDriver(const std::wstring& prefix, std::shared_ptr<StreamDriver> driver);

// "COM" for "COM3:" and "\$device\COM12:"; empty for a name that is not a device.
std::wstring DevicePrefix(std::wstring_view name);

// INVALID_HANDLE_VALUE on failure: ERROR_FILE_NOT_FOUND when no driver has the
// name or the device is absent, the driver's own code otherwise.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags, HANDLE templateFile);
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     void* overlapped);
