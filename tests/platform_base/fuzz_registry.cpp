// The registry store as read from the device: any bytes must load without a
// crash, and what loads must survive a save and a reload unchanged.
#include "platform/base/DeviceFs.h"
#include "platform/base/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>
#include "tests/FuzzBounds.h"

namespace {

const std::string& Root()
{
    // Never destroyed, so the clean-up at exit can still read it.
    static const std::string& root = *new std::string([] {
        // On memory where there is one: every save is a safe rewrite with its syncs.
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/pelagor-fuzz-registry-XXXXXX";
        std::string dir = mkdtemp(pattern.data());
        SetDeviceRoot(dir);
        std::atexit([] { std::filesystem::remove_all(Root()); });
        CreateDirectoryW(L"\\Windows");
        return dir;
    }());
    return root;
}

std::wstring DumpKeys(HKEY key, int depth)
{
    std::wstring out;
    DWORD subKeys = 0, values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    out += L"{" + std::to_wstring(values) + L":";
    for (DWORD i = 0; depth < 16; ++i) {
        wchar_t name[512];
        DWORD chars = 512;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = 0;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS)
            __builtin_trap();  // listed but cannot be opened
        out += name + DumpKeys(child, depth + 1);
        RegCloseKey(child);
    }
    return out + L"}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    const std::string store = Root() + "/Windows/Registry.dat";
    FILE* f = std::fopen(store.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    RegistryReloadForTest();

    const std::wstring before = DumpKeys(HKEY_LOCAL_MACHINE, 0) + DumpKeys(HKEY_CURRENT_USER, 0);
    HKEY key = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Fuzz", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        __builtin_trap();
    const DWORD value = 77;
    if (RegSetValueExW(key, L"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
        __builtin_trap();
    RegCloseKey(key);
    const std::wstring saved = DumpKeys(HKEY_LOCAL_MACHINE, 0) + DumpKeys(HKEY_CURRENT_USER, 0);

    RegistryReloadForTest();
    if (DumpKeys(HKEY_LOCAL_MACHINE, 0) + DumpKeys(HKEY_CURRENT_USER, 0) != saved)
        __builtin_trap();  // a save and a reload changed the tree
    DWORD read = 0, bytes = 4;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"fuzz", 0, KEY_READ, &key) != ERROR_SUCCESS
        || RegQueryValueExW(key, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &bytes) != ERROR_SUCCESS
        || read != 77)
        __builtin_trap();
    RegCloseKey(key);
    (void)before;
    return 0;
}
