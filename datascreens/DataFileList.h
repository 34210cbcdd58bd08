// The data files of a project folder as the data-file page lists them: name,
// size and creation time, oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DataFileEntry {
    std::wstring strFileName;
    std::wstring strFilePath;
    int32_t nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0;
    double dSecond = 0.0;
    int64_t nSize = 0;
};

// Paths of the folder's files whose names are longer than 4 characters and end
// in "SOG" in any case; empty for an empty folder text.
std::vector<std::wstring> ScanDataFolder(const std::wstring& folder);
// Size and local creation time of one file; all 0 when it cannot be read.
DataFileEntry ReadDataFileEntry(const std::wstring& path);
// Earliest first; entries with equal times are not exchanged with each other.
void SortByCreationTime(std::vector<DataFileEntry>& entries);
std::vector<DataFileEntry> ListDataFiles(const std::wstring& folder);

// "999B", "1K", "1000K", "1.00M": decimal kilo and mega.
std::wstring SizeText(int64_t bytes);
// "2010-12-20 08:46:5".
std::wstring CreationTimeText(const DataFileEntry& entry);
