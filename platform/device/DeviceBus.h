// Device-interface notifications. Drivers (and the simulated device) announce an
// interface appearing or going with AdvertiseInterface; a subscriber gets one
// DEVDETAIL record per announcement in its message queue. The bus never drops a
// record and never blocks the announcer: when a subscriber's queue is full the
// record waits and moves in as the subscriber reads.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

#include <string>
#include <vector>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};

// Little-endian record; the name is cbName bytes of wide characters, with its terminator.
struct DEVDETAIL {
    GUID guidDevClass;
    DWORD dwReserved = 0;
    BOOL fAttached = FALSE;
    int cbName = 0;
    wchar_t szName[1] = {};
};
inline constexpr DWORD kDevDetailHeaderBytes = offsetof(DEVDETAIL, szName);

// Serial ports announce themselves under this class.
inline constexpr GUID kSerialPortInterfaceClass = {0xCC5195AC, 0xBA49, 0x48A0, {0xBE, 0x17, 0xDF, 0x6D, 0x1B, 0x01, 0x73, 0xDD}};

// devClass null: every class. With 'existing' the devices present now are queued
// at once, before the call returns. Returns the notification handle, or
// INVALID_HANDLE_VALUE (last error set) for a handle that is not a write end.
HANDLE RequestDeviceNotifications(const GUID* devClass, HANDLE msgQueue, BOOL existing);
BOOL StopDeviceNotifications(HANDLE notification);

// add TRUE: the interface is present; FALSE: it has gone. Every call reaches every
// matching subscriber, also a repeated one.
BOOL AdvertiseInterface(const GUID* devClass, LPCWSTR name, BOOL add);

struct PresentInterface {
    GUID devClass;
    std::wstring name;
};
// Interfaces present now, in order of arrival.
std::vector<PresentInterface> PresentInterfaces();

// "GUID text" <-> GUID ("{CC5195AC-BA49-48A0-BE17-DF6D1B0173DD}", braces optional).
std::wstring GuidToString(const GUID& g);
bool GuidFromString(std::wstring_view text, GUID* out);
