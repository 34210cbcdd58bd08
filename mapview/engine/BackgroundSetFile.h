// The project's background set (DXF drawings and shapefiles, ".pcg"/".dcg") and its
// raster image list: one "%d,%s," line per entry, the shown flag and the full path.
#pragma once

#include <string>

#include "mapview/engine/BackgroundFiles.h"

// False when the file could not be written whole (the old one stays); *reason then
// says why, for the caller's message. With `keptIn`, the list is the program's own
// and a refusal keeps it beside the file (KeepBytesBeside): *keptIn says where, ""
// when nowhere.
bool WriteBackgroundSetFile(const BackgroundFileList& list, const std::wstring& path, std::wstring* reason = nullptr,
                            std::wstring* keptIn = nullptr);
// Replace the list by the file's entries; false (list unchanged) when the file
// cannot be read. Each entry is completed with its kind, name, date and size texts.
bool ReadBackgroundSetFile(BackgroundFileList& list, const std::wstring& path);
bool ReadImageListFile(BackgroundFileList& list, const std::wstring& path);
// 1 BMP, 2 GIF, 3 JPG, 4 PCX, 5 PNG, 6 TGA, 7 TIF (the last five characters decide), else 0.
int IsImageFile(const std::wstring& path);
bool FormatFileSize(BackgroundFileItem& item);
