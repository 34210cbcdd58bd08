// A data file's features as ESRI shapefile sets for GIS software: points,
// lines and surfaces each go to their own set ("<base>_Point.shp",
// "<base>_Line.shp", "<base>_Surface.shp") with .shx, .dbf, .prj and a .cpg
// naming the code page of the attribute text.
#pragma once
#include <string>
#include <vector>

#include "datastore/CoordListExport.h"
#include "datastore/DataFileStore.h"

// Attribute columns of the export: name (code page 936 bytes, at most 10),
// dBASE type (1 integer, 2 float, 3 text) and width.
struct ShapefileExportField {
    std::string name;
    int type = 0;
    int width = 0;
};

// The fixed columns followed by one text column per attribute template, named
// by the template's title cut to 10 bytes and made unique (ignoring case).
// Template columns shrink evenly (never below 10) so a record stays within
// what readers accept.
std::vector<ShapefileExportField> ShapefileExportFields(const PropertyTemplateList& templates);

// Base name of the three sets: the chosen name without its ".shp".
std::wstring ShapefileExportBase(const std::wstring& path);

// code 3 writes the recorded longitude/latitude (WGS-84 degrees), any other
// code the grid coordinates with a projected .prj. A .prj cannot carry the
// projection height nor the plane, height-fitting and point corrections:
// grids made with them are written as they stand. Returns 1 when every set
// with features was written, 0 when any could not be (the others are still
// written whole; none is left partial).
int ExportShapefile(const CDataFileStore& store, const std::wstring& path, int code);
