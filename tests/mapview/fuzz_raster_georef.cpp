// The ".gcp" reader on arbitrary bytes, then tile selections over the image, over a
// far window and over windows of every size the map can ask for, whatever counts the
// file claims: everything stays within bounds and in bounded time. A few tile files
// exist so that the walks also list tiles.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapview/raster/RasterBackground.h"
#include "platform/base/DeviceFs.h"
#include "tests/FuzzBounds.h"

namespace {

// What one redraw may look for at most (the layer's own bound, with rounding rows).
constexpr size_t kMostTiles = 4096;

void Select(CRasterImage& image, double x0, double x1, double y0, double y1, int view)
{
    image.SetViewRect(0, 0, view, view + view / 8);
    image.SetWorldWindow(x0, x1, y0, y1);
    const bool any = image.SelectTiles();
    if (any != !image.Tiles().empty() || image.Tiles().size() > kMostTiles) __builtin_trap();
    for (const TileRecord& t : image.Tiles())
        if (!(t.minX <= t.maxX) || !(t.minY <= t.maxY) || t.tileWidth <= 0 || t.tileHeight <= 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    static std::string root;
    static const bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-gcp-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return false;
        root = dir;
        for (int level = 0; level < 3; ++level) {
            std::filesystem::create_directories(root + "/" + std::to_string(level));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    std::ofstream(root + "/" + std::to_string(level) + "/" + std::to_string(r) + "x" +
                                  std::to_string(c) + ".jpg")
                        << "x";
        }
        return SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
    std::ofstream(root + "/f.gcp", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                             static_cast<std::streamsize>(size));
    CRasterImage image;
    if (!image.ReadGeoref(L"\\f.gcp")) return 0;
    for (const PyramidLevel& l : image.Levels())
        if (l.rows < 0 || l.columns < 0) __builtin_trap();
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!image.GetBounds(x0, x1, y0, y1)) {
        const RasterExtent e = image.GetExtent();
        x0 = e.minX, x1 = e.maxX, y0 = e.minY, y1 = e.maxY;
    }
    Select(image, x0, x1, y0, y1, 480);
    // A corner of the image, one tile's size, in a small and a large view.
    const double tx = image.TileHeight() * image.PixelSizeX(), ty = image.TileWidth() * image.PixelSizeY();
    Select(image, x1 - tx, x1, y0, y0 + ty, 20);
    Select(image, x1 - tx, x1, y0, y0 + ty, 4000);
    // Zoomed far out, and the whole plane.
    Select(image, x0 - 1e6, x1 + 1e6, y0 - 1e6, y1 + 1e6, 480);
    Select(image, -1e300, 1e300, -1e300, 1e300, 480);
    return 0;
}
