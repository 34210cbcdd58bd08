// Coordinate lists for survey and office software: ".Dat", ".CSV", ".JSB" and
// ".dat". Each writer returns 1 when the whole file was written and 0 when it
// could not be (no partial file is left behind).
#pragma once
#include <string>

#include "datastore/DataFileStore.h"

// Coordinate layouts: 1 x,y,h; 2 y,x,h; 3 lat,lon,H; 4 lon,lat,H;
// 5 lat,lon,H,x,y,h; 6 as 5 with longitude first and each angle in three
// columns (degrees, minutes, seconds). x is the grid north, y the grid east.
enum ExportCoordMode : int { kExportXYH = 1, kExportYXH, kExportLatLonH, kExportLonLatH, kExportLatLonHXYH, kExportDmsColumns };

std::wstring FormatExportRecord(const StoredVertex& record, int code, const std::wstring& separator);

int ExportCoordListDat(const CDataFileStore& store, const std::wstring& path, int code);
int ExportCoordListCsv(const CDataFileStore& store, const std::wstring& path, int code, const std::wstring& header);
int ExportCoordListJsb(const CDataFileStore& store, const std::wstring& path, int code);
int ExportCoordListDat2(const CDataFileStore& store, const std::wstring& path, int code);
