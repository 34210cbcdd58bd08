/*
 * Exercises the registry calls against a store file under a temporary device root. Tests make keys
 * and values through the API, then either reload, which drops the state in memory and the open
 * handles, or write the file directly to play a damaged store or a second writer. What is read
 * afterwards shows what truly reached the file. The root object must exist before the first
 * registry call of a test, so that the calls work on its store.
 */
#include "platform/base/Registry.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// REG_SZ sizes are in bytes and include the terminator: "COM3:" is stored as (5 + 1) *
// sizeof(wchar_t).
LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

TEST(Registry, ValuesPersistAcrossARestartAndKeysIgnoreCase)
{
    TempDeviceRoot root;
    HKEY key = 0;
    DWORD disposition = 0;
    // Creating the deepest key also creates its missing parents. The leading backslash is
    // optional: the same key is opened below without it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"\\Drivers\\OrvelVantrik\\Expansion Slot", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetDword(key, L"FFUART", 3), ERROR_SUCCESS);
    // Tabs and line ends separate fields and lines in the store, so text holding them survives
    // only if the save escapes them; the percent sign and the non-ASCII characters must come back
    // unchanged too.
    ASSERT_EQ(SetString(key, L"Name", L"扩展\t槽 %20\r\nline"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    RegistryReloadForTest();  // as after a restart: read back from the store
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "handles do not survive a restart";

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"drivers\\ORVELVANTRIK\\expansion slot", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The size is in and out: buffer capacity before the call, bytes of data after it, so it is
    // set again before each read.
    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, L"ffuart", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 3u);

    wchar_t text[64];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, L"NAME", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::wstring(text), L"扩展\t槽 %20\r\nline");
    EXPECT_EQ(size, (std::wcslen(L"扩展\t槽 %20\r\nline") + 1) * sizeof(wchar_t));

    DWORD disposition2 = 0;
    HKEY again = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"DRIVERS\\OrvelVantrik\\Expansion Slot", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &again, &disposition2),
              ERROR_SUCCESS);
    // A third spelling of the path must find the existing key, not make a second one that differs
    // in case.
    EXPECT_EQ(disposition2, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);
    RegCloseKey(key);

    HKEY other = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Drivers\\OrvelVantrik", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND)
        << "roots are separate";
}

TEST(Registry, QueryingSizesAndMissingValues)
{
    TempDeviceRoot root;
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"System\\OrvelVantrik", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"Location", L"COM3:"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // A null buffer asks only for the size and is a success, not ERROR_MORE_DATA.
    ASSERT_EQ(RegQueryValueExW(key, L"Location", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6 * sizeof(wchar_t));
    wchar_t small[2];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, L"Location", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    // A buffer too short still reports the full size, so a caller can allocate that much and try
    // again.
    EXPECT_EQ(size, 6 * sizeof(wchar_t));

    EXPECT_EQ(RegQueryValueExW(key, L"RfidEnabled", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    const BYTE three[3] = {1, 2, 3};
    // A REG_DWORD must be exactly four bytes; three are refused.
    EXPECT_EQ(RegSetValueExW(key, L"Bad", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(key, L"location"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"Location", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(0x1234, L"x", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
    RegCloseKey(key);
}

TEST(Registry, EnumeratesSubkeysAndReportsKeyInfo)
{
    TempDeviceRoot root;
    // Made in an order that is not alphabetical, so the sorted result below cannot come from
    // creation order.
    for (const wchar_t* name : {L"Drivers\\BuiltIn\\Serial2", L"Drivers\\BuiltIn\\RFID", L"Drivers\\BuiltIn\\Scanner"}) {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(SetString(k, L"Prefix", L"COM"), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    HKEY builtIn = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn", 0, KEY_READ, &builtIn), ERROR_SUCCESS);
    // Starts at 99 so that a count of 0 proves the call wrote it.
    DWORD subKeys = 0, longest = 0, values = 99;
    ASSERT_EQ(RegQueryInfoKeyW(builtIn, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // Lengths are in characters without the terminator: "Scanner" and "Serial2" both have 7.
    EXPECT_EQ(longest, 7u);
    // The Prefix values belong to the subkeys and are not counted for their parent.
    EXPECT_EQ(values, 0u);

    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[32];
        // Set again on each pass, because the call replaces the capacity with the length of the
        // name.
        DWORD chars = 32;
        const LONG r = RegEnumKeyExW(builtIn, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        // Another error ends the test here; otherwise the endless loop would have no way out.
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(chars, std::wcslen(name));
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"RFID", L"Scanner", L"Serial2"}));

    wchar_t tiny[4];
    DWORD chars = 4;
    // The first name, "RFID", needs 4 characters plus the terminator, one more than the buffer
    // has.
    EXPECT_EQ(RegEnumKeyExW(builtIn, 0, tiny, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(builtIn);
}

// A store that is not wholly understood is said once, kept byte for byte beside
// the one the next save writes, and what could be read of it stays; a whole
// store, or none, is no damage.
TEST(Registry, DamagedStoreIsSaidAndKeptBesideTheNewOne)
{
    const std::string good = "PelagorRegistry 1\nkey\tHKLM\\A\ndword\tKept\t5\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
        bool keepsValue;
    };
    // The explicit length of 9 keeps the zero byte and the one after it in the garbage case. An
    // empty file counts as damage, unlike a missing one. The cut case ends in a number without a
    // line end: it looks complete, but digits could be lost, so the store is damaged. Where the
    // good lines come first, their value stays readable.
    const Case cases[] = {
        {"whole", good, false, true},
        {"garbage", std::string("garbage\x00\xFF", 9), true, false},
        {"empty", "", true, false},
        {"cut in a line", good + "dword\tFFUART\t1", true, true},
        {"unknown lines", good + "dword\tonly-two-fields\nraw\t3\tX\tzz1\nsz\n", true, true},
        {"number with garbage", good + "dword\tFFUART\t1x\n", true, true},
        {"unknown root", good + "key\tHKXX\\B\ndword\tB\t1\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.WriteHost("Windows/Registry.dat", c.bytes);
        HKEY key = 0;
        // Create rather than open, because in the garbage and empty cases key A does not exist
        // yet.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"A", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
        DWORD value = 0, size = sizeof value;
        // Compares success with the expectation, so a value that wrongly appears fails just as a
        // lost one does.
        EXPECT_EQ(RegQueryValueExW(key, L"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                      ERROR_SUCCESS,
                  c.keepsValue);
        EXPECT_EQ(RegQueryValueExW(key, L"only-two-fields", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        // This write forces a save over the damaged store, so its old bytes must already have a
        // copy elsewhere by then.
        EXPECT_EQ(SetDword(key, L"FFUART", 1), ERROR_SUCCESS);
        RegCloseKey(key);

        std::wstring keptAs;
        EXPECT_EQ(TakeRegistryDamage(keptAs), c.damaged);
        EXPECT_EQ(keptAs, c.damaged ? L"\\Windows\\Registry.dat.damaged" : L"");
        std::wstring again;
        // Taking the report clears it, so a second call returns false.
        EXPECT_FALSE(TakeRegistryDamage(again)) << "said once";
        if (!c.damaged) {
            EXPECT_FALSE(std::filesystem::exists(root.HostOf("Windows/Registry.dat.damaged")));
            continue;
        }
        std::ifstream kept(root.HostOf("Windows/Registry.dat.damaged"), std::ios::binary);
        // Read in binary and compared whole, since the copy must keep even the bytes that could
        // not be parsed.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes);
        RegistryReloadForTest();  // the store written since is whole
        EXPECT_FALSE(TakeRegistryDamage(keptAs));
    }
}

// Another process (the device tool) rewrites the store: the next call reads its
// version, and a write made here afterwards keeps what the other wrote.
TEST(Registry, FollowsTheStoreWhenAnotherWriterChangesIt)
{
    TempDeviceRoot root;
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn\\COM1", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, L"Index", 1), ERROR_SUCCESS);
    // Bypasses the API while the handle is open. Index goes from 1 to 7 and Location is new, so a
    // stale copy in memory would be noticed.
    root.WriteHost("Windows/Registry.dat", "PelagorRegistry 1\nkey\tHKLM\\Drivers\\BuiltIn\\COM1\n"
                                           "dword\tIndex\t7\ndword\tLocation\t3\n");
    DWORD type = 0, value = 0, size = sizeof value;
    // The handle opened before the outside change must still work and see the new value.
    ASSERT_EQ(RegQueryValueExW(key, L"Index", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    // A save built from the old tree would drop Location here, which is why the outside version
    // has to be taken in first.
    ASSERT_EQ(SetDword(key, L"SDKList", 0), ERROR_SUCCESS);
    RegCloseKey(key);
    // Forces the checks below to read the file, not what memory still holds.
    RegistryReloadForTest();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn\\COM1", 0, KEY_READ, &key), ERROR_SUCCESS);
    size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, L"Location", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);
    size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, L"SDKList", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    // The variable held 3 from the previous read, so 0 shows that the stored zero was really
    // delivered.
    EXPECT_EQ(value, 0u);
    RegCloseKey(key);
}

} // namespace
