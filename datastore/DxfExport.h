// A minimal ASCII DXF drawing of a data file's features: POINT and TEXT per
// point, POLYLINE with VERTEX entities, SEQEND and TEXT per line or surface,
// all on layer "0".
#pragma once
#include <string>

#include "datastore/DataFileStore.h"

// Group 10/20/30 block of one epoch: code 1 writes north, east, height; code 2
// east, north, height.
std::wstring WriteDxfCoords(const StoredVertex& record, int code);

// 1 when the whole file was written, 0 otherwise (no partial file is left).
int WriteDxfEntities(const CDataFileStore& store, const std::wstring& path, int code);
