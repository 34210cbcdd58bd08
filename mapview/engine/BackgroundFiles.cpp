/*
 * Works out what the map shows for a background file: its kind, bare name, date and size.
 * FillBackgroundFileInfo trims the path, takes the kind from the ending, then asks FileDateAndSize
 * for the texts.
 */
#include "mapview/engine/BackgroundFiles.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"

// A path needs at least six characters: "a.dxf" has five and counts as other.
int GetBackgroundFileType(const std::wstring& path)
{
    if (path.size() <= 5) return kBackgroundOther;
    std::wstring tail = path.substr(path.size() - 5);
    for (wchar_t& c : tail) c = ToUpperChar(c);
    if (tail.find(L".DXF") != std::wstring::npos) return kBackgroundDxf;
    if (tail.find(L".SHP") != std::wstring::npos) return kBackgroundShapefile;
    return kBackgroundOther;
}

bool FillBackgroundFileInfo(BackgroundFileItem& item)
{
    std::wstring path = item.path;
    while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
    if (path.empty()) return false;
    item.kind = GetBackgroundFileType(path);
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    // The kind is already set when this returns false. A path without a backslash also ends here,
    // since its name is left empty.
    if (name.size() <= 4) return false;
    item.name = name.substr(0, name.size() - 4);

    std::wstring date, size;
    FileDateAndSize(path, date, size);
    item.date = date;
    item.size = size;
    return true;
}

void FileDateAndSize(const std::wstring& path, std::wstring& date, std::wstring& size)
{
    CFileStatus status;
    uint64_t bytes = 0;
    date.clear();
    if (CFile::GetStatus(path, status)) {
        const SYSTEMTIME t = PlatformClock::SystemTimeFromMs(PlatformClock::UtcToLocalMs(status.m_ctime * 1000));
        date = FormatW(L"%02d/%02d/%02d %02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
        bytes = status.m_size;
    }
    // Steps are decimal: 1000 gives "1000B", 1500 "1.50K" and 2500000 "2.50M".
    if (bytes <= 1000) {
        size = FormatW(L"%dB", static_cast<int>(bytes));
    } else {
        const double k = bytes * 0.001;
        size = k <= 1000 ? FormatW(L"%.2fK", k) : FormatW(L"%.2fM", k * 0.001);
    }
}
