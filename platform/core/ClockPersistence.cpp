// The local-time offset kept in the device's registry, so that a time set on the
// device survives a restart of the program, as the handheld's clock does.
#include "platform/core/Clock.h"

#include "platform/base/Registry.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* kKey = L"System\\Pelagor\\Clock";
constexpr const wchar_t* kValue = L"LocalTimeOffsetMs";

std::atomic<bool> g_keep{false};

bool ReadStored(int64_t* offset)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t text[32] = {};
    DWORD type = 0, size = sizeof text - sizeof(wchar_t);
    LONG rc = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return false;
    wchar_t* end = nullptr;
    long long v = std::wcstoll(text, &end, 10);
    if (end == text || *end != 0)
        return false;  // a damaged value is ignored, not half read
    *offset = v;
    return true;
}

} // namespace

namespace PlatformClock {

bool KeepLocalTimeOffsetOnDevice(bool keep)
{
    g_keep = keep;
    if (!keep)
        return true;
    int64_t stored;
    if (!ReadStored(&stored))
        return false;
    SetLocalTimeOffsetMs(stored);
    return true;
}

bool KeepsLocalTimeOffsetOnDevice() { return g_keep; }

bool StoreLocalTimeOffset(int64_t offset)
{
    HKEY key;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    std::wstring text = std::to_wstring(offset);
    rc = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    return true;
}

} // namespace PlatformClock
