// The shell's file information: one shared image list of small icons (device
// root, folder, file) and the icon of a device path. The list belongs to the
// shell: callers attach to it and never destroy it.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiObjects.h"

#include <string>
#include <string_view>

inline constexpr UINT SHGFI_SMALLICON = 0x0001;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
inline constexpr UINT SHGFI_ICON = 0x0100;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

struct SHFILEINFOW {
    HICON hIcon = 0;
    int iIcon = 0;
    DWORD dwAttributes = 0;
};

// Indices of the shared list.
inline constexpr int kShellIconDevice = 0;
inline constexpr int kShellIconFolder = 1;
inline constexpr int kShellIconFile = 2;

// SHGFI_SYSICONINDEX: returns the shared list's handle (0 on failure) and the
// path's index. SHGFI_ICON: a new icon in hIcon (the caller destroys it) and
// its index; returns nonzero on success. A path that does not exist fails
// unless SHGFI_USEFILEATTRIBUTES says to take `attributes` instead.
uintptr_t SHGetFileInfoW(std::wstring_view path, DWORD attributes, SHFILEINFOW* info, UINT flags);

// Test switches: the shared list cannot be had; the icon lookup of one path
// (compared without regard to case) fails. Empty path: no failing path.
void SetShellImageListFailsForTest(bool fails);
void SetShellIconFailsForTest(std::wstring_view path);
