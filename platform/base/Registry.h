// The registry: a small store kept in the device root ("\Windows\Registry.dat"),
// rewritten with SafeWriteFile on every change. Key paths are matched without
// regard to case; a leading backslash is ignored. Functions return ERROR_SUCCESS
// or an error code, as on the device. Values: REG_DWORD and REG_SZ (wide text
// with its terminator; sizes in bytes of wchar_t), REG_BINARY kept as given.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

LONG RegCreateKeyExW(HKEY key, const wchar_t* subKey, DWORD reserved, const wchar_t* keyClass, DWORD options,
                     DWORD access, const void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExW(HKEY key, const wchar_t* subKey, DWORD options, DWORD access, HKEY* result);
// data null: only *type and *dataSize are filled. A too-small buffer gives
// ERROR_MORE_DATA with *dataSize set to the size needed. A missing value gives
// ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, const wchar_t* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExW(HKEY key, const wchar_t* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, const wchar_t* valueName);
// Counts and longest lengths (in characters, without terminator) of subkeys and
// values; the class and security outputs give 0 / empty.
LONG RegQueryInfoKeyW(HKEY key, wchar_t* keyClass, DWORD* classChars, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyChars, DWORD* maxClassChars, DWORD* values, DWORD* maxValueNameChars,
                      DWORD* maxValueBytes, DWORD* securityBytes, FILETIME* lastWrite);
// Subkeys in name order; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameChars, DWORD* reserved, wchar_t* keyClass,
                   DWORD* classChars, FILETIME* lastWrite);
LONG RegCloseKey(HKEY key);

// The names the program uses.
#define RegCreateKeyEx RegCreateKeyExW
#define RegOpenKeyEx RegOpenKeyExW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegQueryInfoKey RegQueryInfoKeyW
#define RegEnumKeyEx RegEnumKeyExW

// Whether a read of the store since the last call found it damaged (not wholly
// understood, so begun afresh or in part). keptAs is the copy of the damaged
// store kept beside it, empty when that copy could not be made. For the program
// to say so once.
bool TakeRegistryDamage(std::wstring& keptAs);

// Drops the in-memory copy so the next call reads the store again, as after a
// restart of the device (open keys become invalid). For tests.
void RegistryReloadForTest();
