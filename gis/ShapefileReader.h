#pragma once
// Imports a shapefile set (.shp, .dbf and the mandatory .prj) into a new
// dataset of the map's registry. Every count and offset taken from the files
// is checked against the bytes that are there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pelagor::gis {

class ByteSource;
class CFeatureClass;
class CFeatureClassRegistry;

// Progress as the load-progress message carries it (wParam percentage, lParam).
using LoadProgressSink = std::function<void(int wParam, int lParam)>;
// Receives the reader's messages (shown as boxes by Import).
using ReaderNoticeSink = std::function<void(const std::wstring& text)>;

struct ShapefileInput {
    const uint8_t* shp = nullptr;
    size_t shpSize = 0;
    const uint8_t* dbf = nullptr;
    size_t dbfSize = 0;
    const std::wstring* prjText = nullptr;  // null: no coordinate system
};

// Dataset geometry code for a shapefile shape type, or -1 when unsupported.
int GeometryCodeForShapeType(int shapeType);

// The read itself, over bytes in memory. Returns the new dataset (owned by
// the registry) or null; a null result after the dataset was made leaves it
// in the registry with what was read.
CFeatureClass* ReadShapefileSet(const ShapefileInput& in, CFeatureClassRegistry& registry, const std::string& name,
                                const ReaderNoticeSink& notice, const LoadProgressSink& progress);
CFeatureClass* ReadShapefileSet(ByteSource& shp, ByteSource& dbf, const std::wstring* prjText,
                                CFeatureClassRegistry& registry, const std::string& name,
                                const ReaderNoticeSink& notice, const LoadProgressSink& progress);

class CShapefileReader {
public:
    explicit CShapefileReader(CFeatureClassRegistry* registry) : registry_(registry) {}
    CShapefileReader(const std::wstring& shpPath, CFeatureClassRegistry* registry);

    // Reads the set named at construction; boxes for every failure.
    CFeatureClass* Import(const LoadProgressSink& progress);
    // An empty dataset for a shapefile shape type, named by `name`.
    CFeatureClass* CreateDataset(const std::wstring& name, int shapeType);

    const std::wstring& GetTitle() const { return title_; }

private:
    CFeatureClassRegistry* registry_;
    std::wstring shpPath_;
    std::wstring title_;
};

}  // namespace pelagor::gis
