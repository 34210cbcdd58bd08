#include "shell/helpers/FileNotRead.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"

namespace {
constexpr UINT kStrFileNotRead = 8404;
}  // namespace

bool WarnIfFileNotRead(const std::wstring& devicePath)
{
    const DWORD attributes = GetFileAttributesW(devicePath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::wstring text =
        LoadStringOr(kStrFileNotRead, L"The file %s could not be read (damaged or too large); it was left as it is.");
    MessageBoxW(0, FormatW(text.c_str(), devicePath.c_str()), L"Warning", MB_OK | MB_ICONWARNING);
    return true;
}
