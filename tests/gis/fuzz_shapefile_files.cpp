// The shapefile import from device files. One input packs a whole set:
//   a flags byte (bit 0: no .prj file, bit 1: no .dbf file), u32 LE .shp length,
//   u32 LE .dbf length, the .shp bytes, the .dbf bytes, the rest as the .prj.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gis/FeatureClass.h"
#include "gis/GisMap.h"
#include "gis/ShapefileReader.h"
#include "platform/base/MessageBox.h"
#include "tests/FuzzDevice.h"
#include "tests/FuzzBounds.h"

using namespace pelagor::gis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    // The reader's boxes are answered as nobody would: with their default button.
    static const bool quiet = [] {
        SetMessageBoxPresenter([](HWND, const std::wstring&, const std::wstring&, UINT type) {
            return DefaultMessageBoxAnswer(type);
        });
        return true;
    }();
    (void)quiet;
    if (size < 9) return 0;
    const uint8_t flags = data[0];
    const uint32_t shpLen = data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24;
    const uint32_t dbfLen = data[5] | data[6] << 8 | data[7] << 16 | uint32_t(data[8]) << 24;
    const size_t rest = size - 9;
    if (shpLen > rest || dbfLen > rest - shpLen) return 0;
    const uint8_t* p = data + 9;
    WriteFuzzInput(L"\\Set\\a.shp", p, shpLen);
    DeleteFileW(L"\\Set\\a.prj");
    DeleteFileW(L"\\Set\\a.dbf");
    if (!(flags & 2)) WriteFuzzInput(L"\\Set\\a.dbf", p + shpLen, dbfLen);
    if (!(flags & 1)) WriteFuzzInput(L"\\Set\\a.prj", p + shpLen + dbfLen, rest - shpLen - dbfLen);

    CGisMap map;
    CShapefileReader reader(L"\\Set\\a.shp", map.GetRegistry());
    CFeatureClass* ds = reader.Import(nullptr);
    if (!ds) return 0;
    for (const auto& [id, f] : ds->Features())
        for (int i = 0; i < f->GetValueCount(); ++i) f->GetValue(i)->ToText();
    return 0;
}
