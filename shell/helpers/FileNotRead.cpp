/*
 * Builds user messages about files that could not be used. WarnIfFileNotRead works out the reason
 * itself from the file's attributes and size and shows the box, while FileActionFailedText only
 * composes a text for the caller to show.
 */
#include "shell/helpers/FileNotRead.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "shell/settings/ParamFile.h"

namespace {
constexpr UINT kStrFailed = 202;
constexpr UINT kStrFileNotRead = 8404;
constexpr UINT kStrFileTooLarge = 8405;

// Whole megabytes, rounded up: a file just over the bound never reads as the bound.
// The number keeps to its unit where the box breaks the line.
std::wstring Megabytes(uint64_t bytes) { return FormatW(L"%llu\u00a0MB", static_cast<unsigned long long>((bytes + (1u << 20) - 1) >> 20)); }
}  // namespace

bool WarnIfFileNotRead(const std::wstring& devicePath, uint64_t boundBytes)
{
    const uint64_t bound = boundBytes > 0 ? boundBytes : CParamFile::kMaxFileBytes;
    const DWORD attributes = GetFileAttributesW(devicePath);
    // A folder of that name counts as no file, so no warning appears.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    uint64_t size = 0;
    // If the file cannot be opened, size stays 0, which is never above the bound, so the text
    // below says it could not be read. Opening with shareDenyNone leaves other users of the file
    // undisturbed.
    if (CFile file; file.Open(devicePath, CFile::modeRead | CFile::shareDenyNone)) size = file.GetLength();
    std::wstring text;
    if (size > bound)
        text = FormatW(LoadStringOr(kStrFileTooLarge, L"The file %s is %s, larger than such a file can be (%s); it was left as it is.").c_str(),
                       devicePath.c_str(), Megabytes(size).c_str(), Megabytes(bound).c_str());
    else
        text = FormatW(LoadStringOr(kStrFileNotRead, L"The file %s could not be read; it was left as it is.").c_str(),
                       devicePath.c_str());
    MessageBoxW(0, text, L"Warning", MB_OK | MB_ICONWARNING);
    return true;
}

std::wstring FileActionFailedText(const std::wstring& action, const std::wstring& file, const std::wstring& reason)
{
    std::wstring text = FormatW(L"%s %s %s!", action.c_str(), file.c_str(), LoadStringOr(kStrFailed, L"Failed").c_str());
    // The reason is optional, and the line break is added only with it.
    if (!reason.empty())
        text += L"\r\n" + reason;
    return text;
}
