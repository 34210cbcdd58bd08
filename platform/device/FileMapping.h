// Named shared memory (page-file backed mappings). Opening a name that exists
// gives the same memory and ERROR_ALREADY_EXISTS. The memory lives while a handle
// or a view remains; it starts zero-filled.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// file must be INVALID_HANDLE_VALUE: mappings of real files are not offered.
HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name);
// bytes 0 maps to the end. Null (ERROR_INVALID_PARAMETER) outside the mapping.
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(const void* view);
