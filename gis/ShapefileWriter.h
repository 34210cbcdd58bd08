#pragma once
// Writes one dataset as a shapefile set: .shp, .shx, .dbf and, when the
// dataset has a coordinate system, .prj.
#include <cstdint>
#include <string>
#include <vector>

#include "gis/GeoFeature.h"

namespace pelagor::gis {

class CFeatureClass;

struct ShapefileSetBytes {
    std::vector<uint8_t> shp, shx, dbf;
    std::string prj;  // code page 936; empty when the dataset has no coordinate system
    bool hasPrj = false;
};

struct DbfDate {
    int year = 1970, month = 1, day = 1;
};

// The layer's extent goes into the file headers. False when the schema
// cannot be expressed in dBASE III (header or record longer than 65535 bytes).
bool BuildShapefileSet(CFeatureClass& dataset, const GeoBox& layerExtent, const DbfDate& date,
                       ShapefileSetBytes& out);

// The dBASE text of one value in a field of the given type and width:
// numbers right-aligned (4 decimals for floats), text left-aligned, blanks
// for no value or a number that does not fit.
std::string DbfFieldText(int fieldType, int width, class CFieldValue* value);

// Sibling of a .shp path with another extension ("shx", "dbf", "prj").
std::wstring ShapefileSibling(const std::wstring& shpPath, const wchar_t* ext);

// Writes the set beside shpPath: every file goes to a temporary name first
// and all are renamed into place at the end, so a failure leaves no partial
// set. Returns 1 when written, 0 otherwise (with the create-failure boxes).
int WriteShapefileSet(const std::wstring& shpPath, const ShapefileSetBytes& bytes);

}  // namespace pelagor::gis
