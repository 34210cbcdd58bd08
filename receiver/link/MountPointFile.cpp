/*
 * Builds, stores and reloads the list of mount points. MountPointEntry makes one line of text from
 * a source-table record, WriteMountPointFile joins such lines into a single file image, and
 * ReadMountPointFile splits that image again, so writer and reader must agree on the line ending.
 */
#include "receiver/link/MountPointFile.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/settings/ParamFile.h"

std::wstring MountPointFilePath() { return L"\\Application Data\\MPConfig"; }

// Uses the first three semicolon-separated fields: "RTK1;Town;RTCM 3;x" gives "RTK1/Town/RTCM 3",
// and "RTK1;;RTCM 3" gives "RTK1/RTCM 3".
std::wstring MountPointEntry(std::wstring_view record) {
    std::wstring fields[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t semicolon = record.find(L';', start);
        fields[i] = std::wstring(record.substr(start, semicolon == std::wstring_view::npos ? std::wstring_view::npos
                                                                                             : semicolon - start));
        // A short record leaves the remaining fields empty, and they add no slash.
        if (semicolon == std::wstring_view::npos) break;
        start = semicolon + 1;
    }
    std::wstring entry = fields[0];
    if (!fields[1].empty()) entry += L"/" + fields[1];
    if (!fields[2].empty()) entry += L"/" + fields[2];
    return entry;
}

FileResult WriteMountPointFile(const std::vector<std::wstring>& entries) {
    std::string bytes;
    for (const std::wstring& entry : entries) bytes += WideToMb(entry + L"\r\n");
    return SafeWriteFile(MountPointFilePath(), bytes);
}

std::vector<std::wstring> ReadMountPointFile(bool* refused) {
    std::vector<std::wstring> entries;
    std::string bytes;
    if (refused) *refused = false;
    // A list of mount points is a settings file: one beyond their bound is not a list.
    if (!ReadWholeFile(MountPointFilePath(), bytes, CParamFile::kMaxFileBytes)) {
        // Read directly after the failed call, before another system call can replace the error
        // code.
        if (refused) *refused = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
        return entries;
    }
    std::wstring text = MbToWide(bytes);
    size_t start = 0;
    while (entries.size() < kMaxMountPointEntries) {
        size_t lf = text.find(L'\n', start);
        // Text after the last line feed is not taken as an entry.
        if (lf == std::wstring::npos) break;
        std::wstring line = text.substr(start, lf - start);
        start = lf + 1;
        size_t cr = line.find(L'\r');
        if (cr != std::wstring::npos) line.erase(cr);
        if (line.empty()) break;
        entries.push_back(line);
    }
    return entries;
}
