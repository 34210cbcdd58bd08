// Reads one shapefile set as a program of its own, for the side-by-side runs
// beside GDAL (compare_with_ogr2ogr.sh):
//   gis_read DIR NAME    reads DIR/NAME.shp with its .dbf and .prj, prints the count
// It links the reader and what the reader needs, nothing more: no fonts and no
// benchmark library to load and relocate before the first byte is read.
#include <cstdio>

#include "gis/FeatureClass.h"
#include "gis/ShapefileReader.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

int main(int argc, char** argv) {
    using namespace pelagor::gis;
    if (argc != 3) {
        std::fprintf(stderr, "usage: gis_read DIR NAME\n");
        return 2;
    }
    if (!SetDeviceRoot(argv[1])) return 1;
    CFeatureClassRegistry registry;
    CShapefileReader reader(L"\\" + Utf8ToWide(argv[2]) + L".shp", &registry);
    CFeatureClass* ds = reader.Import(nullptr);
    std::printf("%d features\n", ds ? ds->GetFeatureCount() : -1);
    return ds ? 0 : 1;
}
