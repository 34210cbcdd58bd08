// Fuzz target for the shapefile reader. One input packs a whole set:
//   u32 LE .shp length, u32 LE .dbf length, the .shp bytes, the .dbf bytes,
//   and the rest as the .prj text (code page 936).
#include <cstddef>
#include <cstdint>
#include <string>

#include "gis/FeatureClass.h"
#include "gis/GisMap.h"
#include "gis/ShapefileReader.h"
#include "platform/base/Text.h"
#include "tests/FuzzBounds.h"

using namespace pelagor::gis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    if (size < 8) return 0;
    const uint32_t shpLen = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
    const uint32_t dbfLen = data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24;
    const size_t rest = size - 8;
    if (shpLen > rest || dbfLen > rest - shpLen) return 0;
    ShapefileInput in;
    in.shp = data + 8;
    in.shpSize = shpLen;
    in.dbf = data + 8 + shpLen;
    in.dbfSize = dbfLen;
    const std::wstring prj = MbToWide(std::string(reinterpret_cast<const char*>(data + 8 + shpLen + dbfLen),
                                                  rest - shpLen - dbfLen));
    in.prjText = &prj;

    CGisMap map;
    CFeatureClass* ds = ReadShapefileSet(in, *map.GetRegistry(), "fuzz", nullptr, nullptr);
    if (!ds) return 0;
    // Everything downstream of a read must hold up too: projection, boxes, picking.
    auto info = std::make_unique<CLayerInfo>(1, ds->GetName());
    info->SetFeatureClass(ds);
    auto layer = std::make_unique<CMapLayer>(std::move(info));
    map.ProjectLayerForDisplay(layer.get());
    map.GetLayerList()->Add(std::move(layer));
    map.SetView(0, 0, 1.0, RECT{0, 0, 64, 64});
    map.SelectInRect(32, 32);
    for (const auto& [id, f] : ds->Features()) {
        // One field straight from the row (as labels read it), then all of them.
        for (int i = 0; i < f->GetValueCount(); ++i) f->GetValueText(i);
        for (int i = 0; i < f->GetValueCount(); ++i) f->GetValue(i)->ToText();
    }
    return 0;
}
