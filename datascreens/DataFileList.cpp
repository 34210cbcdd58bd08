/*
 * Finds the SOG files of a folder, reads size and local creation time for each, and puts them
 * oldest first. ListDataFiles chains the three steps, which can also be called one by one; two
 * formatters turn size and time into list text. The functions share no state.
 */
#include "datascreens/DataFileList.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"
#include "platform/core/Clock.h"

std::vector<std::wstring> ScanDataFolder(const std::wstring& givenFolder)
{
    std::vector<std::wstring> paths;
    if (givenFolder.empty())
        return paths;
    std::wstring folder = givenFolder;
    if (folder.back() != L'\\')
        folder += L"\\";
    for (const FileEntry& e : FindFiles(folder, L"*.*")) {
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The length test runs first, so size() - 3 cannot wrap below zero on a short name.
        // "a.sog" (5 characters) passes, ".sog" (4) does not.
        if (e.name.size() > 4 && ToUpper(e.name.substr(e.name.size() - 3)) == L"SOG")
            paths.push_back(folder + e.name);
    }
    return paths;
}

DataFileEntry ReadDataFileEntry(const std::wstring& path)
{
    DataFileEntry entry;
    const size_t slash = path.rfind(L'\\');
    entry.strFileName = slash == std::wstring::npos ? path : path.substr(slash + 1);
    entry.strFilePath = path;
    const auto status = GetFileEntry(path);
    // Name and path are already set here; the zero date makes such an entry sort before dated
    // ones.
    if (!status)
        return entry;
    entry.nSize = static_cast<int64_t>(status->size);
    // creationTime is in seconds and the clock works in milliseconds, hence the factor 1000.
    const SYSTEMTIME t = PlatformClock::SystemTimeFromMs(PlatformClock::UtcToLocalMs(status->creationTime * 1000));
    entry.nYear = t.wYear;
    entry.nMonth = t.wMonth;
    entry.nDay = t.wDay;
    entry.nHour = t.wHour;
    entry.nMinute = t.wMinute;
    entry.dSecond = t.wSecond;
    return entry;
}

namespace {
bool Earlier(const DataFileEntry& a, const DataFileEntry& b)
{
    const int32_t ka[] = {a.nYear, a.nMonth, a.nDay, a.nHour, a.nMinute};
    const int32_t kb[] = {b.nYear, b.nMonth, b.nDay, b.nHour, b.nMinute};
    // The first differing field decides: 08:46 comes before 09:01 on the same day because 8 < 9,
    // and the minutes are not reached.
    for (int i = 0; i < 5; ++i)
        if (ka[i] != kb[i])
            return ka[i] < kb[i];
    return a.dSecond < b.dSecond;
}
} // namespace

void SortByCreationTime(std::vector<DataFileEntry>& entries)
{
    // After pass i, entries[i] holds the earliest of the entries from i on.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (Earlier(entries[j], entries[i]))
                std::swap(entries[i], entries[j]);
}

std::vector<DataFileEntry> ListDataFiles(const std::wstring& folder)
{
    std::vector<DataFileEntry> entries;
    for (const std::wstring& path : ScanDataFolder(folder))
        entries.push_back(ReadDataFileEntry(path));
    SortByCreationTime(entries);
    return entries;
}

std::wstring SizeText(int64_t bytes)
{
    // 1000 gives "1000B" and 1001 gives "1K"; further up, 1234567 becomes 1234.567 and prints as
    // "1.23M".
    if (bytes < 1001)
        return FormatW(L"%dB", static_cast<int>(bytes));
    const double k = static_cast<double>(bytes) * 0.001;
    return k > 1000.0 ? FormatW(L"%.2fM", k * 0.001) : FormatW(L"%.0fK", k);
}

std::wstring CreationTimeText(const DataFileEntry& e)
{
    return FormatW(L"%d-%d-%d %02d:%02d:%.0f", e.nYear, e.nMonth, e.nDay, e.nHour, e.nMinute, e.dSecond);
}
