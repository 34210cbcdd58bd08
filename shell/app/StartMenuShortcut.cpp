/*
 * Writes the Start-menu shortcut file when it is missing, making its folder first if needed.
 */
#include "shell/app/StartMenuShortcut.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"

std::wstring StartMenuShortcutPath() { return L"\\windows\\\u201c\u5f00\u59cb\u201d\u83dc\u5355\\Pelagor.lnk"; }

bool EnsureStartMenuShortcut(const std::wstring& target)
{
    const std::wstring path = StartMenuShortcutPath();
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    const std::wstring folder = DeviceParent(path);
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
        // CreateDirectoryW makes one level at a time, so the parent comes first.
        CreateDirectoryW(DeviceParent(folder));
        CreateDirectoryW(folder);
    }
    const std::wstring quoted = L"\"" + target + L"\"";
    // The length includes the quotes and counts wide characters before the conversion: the target
    // \a.exe gives 8#"\a.exe".
    const std::string bytes = WideToMb(FormatW(L"%d#%s", static_cast<int>(quoted.size()), quoted.c_str()));
    CFile file;
    return file.Open(path, CFile::modeCreate | CFile::modeWrite) &&
           file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
