// The ".gcp" reader on arbitrary bytes, then a tile selection over the image and
// over a far window: everything stays within bounds and in bounded time.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mapview/raster/RasterBackground.h"
#include "platform/base/DeviceFs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string root;
    static const bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-gcp-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return false;
        root = dir;
        return SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
    std::ofstream(root + "/f.gcp", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                             static_cast<std::streamsize>(size));
    CRasterImage image;
    if (!image.ReadGeoref(L"\\f.gcp")) return 0;
    // Keep the walk bounded: a huge level would list (and test for) millions of tiles.
    for (const PyramidLevel& l : image.Levels())
        if (static_cast<int64_t>(l.rows) * l.columns > 4096) return 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!image.GetBounds(x0, x1, y0, y1)) {
        const RasterExtent e = image.GetExtent();
        x0 = e.minX, x1 = e.maxX, y0 = e.minY, y1 = e.maxY;
    }
    image.SetViewRect(0, 0, 480, 538);
    image.SetWorldWindow(x0, x1, y0, y1);
    image.SelectTiles();
    image.SetWorldWindow(-1e300, 1e300, -1e300, 1e300);
    image.SelectTiles();
    return 0;
}
