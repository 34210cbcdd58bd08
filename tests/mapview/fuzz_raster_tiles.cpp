// The raster-tile road: a tile set whose size and tiles come from the input, drawn as
// the map draws them, straight, turned and zoomed out. The input's first two bytes
// give the set's rows and columns (1 to 16 each), the third its tile size (4 to 64
// pixels); the rest holds up to four tiles' bytes, cut at "TILE", given to the set's
// tiles in turn, the coarse level's one tile being the first. Whatever the tiles
// hold: nothing of a tile is decoded beyond the set's tile size, the steps of a redraw
// each draw a tile and end, a redraw of unchanged files decodes nothing again and
// finds nothing changed, and what a redraw holds stays within its bound.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mapview/raster/RasterBackground.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"

namespace {

constexpr int kView = 64;

std::vector<std::string_view> Cut(std::string_view input)
{
    std::vector<std::string_view> tiles;
    while (tiles.size() < 3) {
        const size_t at = input.find("TILE");
        if (at == std::string_view::npos) break;
        tiles.push_back(input.substr(0, at));
        input.remove_prefix(at + 4);
    }
    tiles.push_back(input);
    return tiles;
}

void Check(bool property)
{
    if (!property) __builtin_trap();
}

// Steps until no tile waits: each draws one at least.
void DrawAll(CRasterBackground& raster, DC& dc, uint64_t tiles)
{
    for (uint64_t step = 0;; ++step) {
        Check(step <= tiles);
        const uint64_t before = raster.DecodeCount();
        raster.Draw(dc, 0, 0, kView, kView);
        if (!raster.Pending()) return;
        Check(raster.DecodeCount() > before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeStockObjects();
    FuzzMemoryBound bound(size);
    static std::string root;
    static HDC dc = 0;
    static const bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-tiles-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return false;
        root = dir;
        if (!SetDeviceRoot(dir)) return false;
        dc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(kView, kView, 1, 32, nullptr);
        return dc && bitmap && DcFromHandle(dc)->SelectObject(bitmap);
    }();
    if (!ready) std::abort();
    if (size < 3) return 0;
    const int rows = 1 + data[0] % 16, columns = 1 + data[1] % 16, tile = 4 + data[2] % 61;
    const std::vector<std::string_view> tiles =
        Cut(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));

    // Two levels: the set's tiles at 1 m, one tile at the set's whole size.
    std::filesystem::remove_all(root + "/0");
    std::filesystem::remove_all(root + "/1");
    std::filesystem::create_directories(root + "/0");
    std::filesystem::create_directories(root + "/1");
    const int width = columns * tile, height = rows * tile;
    const std::string georef = "0\r\n1000,0\r\n" + std::to_string(width) + "," + std::to_string(height) +
                               ",1,1\r\n" + std::to_string(tile) + "," + std::to_string(tile) + "\r\n2\r\n" +
                               std::to_string(rows) + "," + std::to_string(columns) + ",1,1\r\n1,1," +
                               std::to_string(double(height) / tile) + "," + std::to_string(double(width) / tile) +
                               "\r\n";
    std::ofstream(root + "/set.gcp", std::ios::binary | std::ios::trunc) << georef;
    const auto write = [&](const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const size_t from = size_t(r * columns + c) % tiles.size();
            write(root + "/0/" + std::to_string(r) + "x" + std::to_string(c) + ".jpg", tiles[from]);
        }
    write(root + "/1/0x0.jpg", tiles[0]);

    GraphPar par;
    par.SetClientRect(0, 0, kView, kView);
    par.SetScale(1);
    par.SetStartCor(1000 - kView, 0, 0);
    CRasterBackground raster;
    raster.SetViewSettings(&par);
    Check(raster.Load(L"\\set.gcp", 1));
    DC& target = *DcFromHandle(dc);
    const uint64_t setTiles = uint64_t(rows) * uint64_t(columns);
    raster.Draw(target, 0, 0, kView, kView);
    const uint64_t decoded = raster.DecodeCount();
    Check(decoded <= setTiles);
    Check(!raster.ChangedSinceDraw());
    raster.Draw(target, 0, 0, kView, kView);
    Check(raster.DecodeCount() == decoded);
    // Turned about the set's centre, in steps of a millisecond.
    raster.SetStepMs(1);
    par.SetRotateUse(1);
    par.SetRotateAngle(30);
    par.SetRotateCor(1000 - height / 2.0, width / 2.0, 0);
    DrawAll(raster, target, setTiles);
    // Zoomed out on the whole set, then further to the coarse level.
    par.SetRotateUse(0);
    for (double scale : {double(std::max(width, height)) / kView, 4.0 * std::max(width, height) / kView}) {
        par.SetScale(scale);
        par.SetStartCor(1000 - kView * scale, 0, 0);
        DrawAll(raster, target, setTiles);
    }
    // A layer, the kept tiles and one tile being drawn.
    Check(raster.MostHeldBytes() <= uint64_t(kView) * kView * 4 + CRasterBackground::kKeptTileBytes +
                                        CRasterTile::TileBytes(tile, tile) * 7 / 3);
    return 0;
}
