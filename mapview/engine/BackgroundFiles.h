// The project's lists of background files and what the map needs to know of a file.
#pragma once

#include <string>
#include <vector>

#include "platform/base/TextRows.h"

#include "mapview/dxf/BackgroundList.h"

inline constexpr int kBackgroundOther = 0;
inline constexpr int kBackgroundDxf = 8;
inline constexpr int kBackgroundShapefile = 9;

struct BackgroundFileList {
    std::vector<BackgroundFileItem> items;
    // Lines of the list's file that named no entry, as their bytes; written back where they stood.
    std::vector<std::string> keptLines;
    // Text after the file's last line end (a torn line): no entry, written back last as it was.
    std::string keptRest;
    // The file last read row by row, and which rows named which entry (as
    // "flag,path"; empty for a row of no entry), so that a rewrite changes only
    // the rows of entries that changed.
    TextRows rows;
    std::vector<std::wstring> rowEntries;
};

// 8 for ".dxf", 9 for ".shp" (any letter case, the last five characters decide), else 0.
int GetBackgroundFileType(const std::wstring& path);
// Fills kind, name, date and size texts of an item from its path; false for an empty
// path or a file name of four characters or fewer (name, date and size then unchanged).
bool FillBackgroundFileInfo(BackgroundFileItem& item);
// The display texts of a file: its creation date in the device's local time
// ("%02d/%02d/%02d %02d:%02d:%02d", month first) and its size in decimal units; an
// empty date and "0B" when the file cannot be read.
void FileDateAndSize(const std::wstring& path, std::wstring& date, std::wstring& size);
