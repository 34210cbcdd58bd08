// The raster-tile road: a tile set whose tiles hold what the fuzzer writes (up to four
// of them, cut at "TILE"), drawn as the map draws them, straight, turned and zoomed
// out. Whatever a tile holds: nothing of it is decoded beyond the set's tile size, a
// redraw of unchanged files decodes nothing again and finds nothing changed.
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

// Two levels over a 64 x 64 image: 2 x 2 tiles of 32 pixels at 1 m, one tile at 2 m.
constexpr char kGeoref[] = "0\r\n1000,0\r\n64,64,1,1\r\n32,32\r\n2\r\n2,2,1,1\r\n1,1,2,2\r\n";
const char* const kTiles[] = {"0/0x0.jpg", "0/0x1.jpg", "0/1x0.jpg", "0/1x1.jpg", "1/0x0.jpg"};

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
        std::filesystem::create_directories(root + "/0");
        std::filesystem::create_directories(root + "/1");
        std::ofstream(root + "/set.gcp", std::ios::binary) << kGeoref;
        if (!SetDeviceRoot(dir)) return false;
        dc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(64, 64, 1, 32, nullptr);
        return dc && bitmap && DcFromHandle(dc)->SelectObject(bitmap);
    }();
    if (!ready) std::abort();

    const std::vector<std::string_view> tiles = Cut(std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < std::size(kTiles); ++i) {
        const std::string path = root + "/" + kTiles[i];
        // The coarse level's one tile is the first one again; tiles not given are missing.
        const size_t from = i == 4 ? 0 : i;
        if (from < tiles.size())
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(tiles[from].data(), static_cast<std::streamsize>(tiles[from].size()));
        else
            std::filesystem::remove(path);
    }

    GraphPar par;
    par.SetClientRect(0, 0, 64, 64);
    par.SetScale(1);
    par.SetStartCor(936, 0, 0);
    CRasterBackground raster;
    raster.SetViewSettings(&par);
    Check(raster.Load(L"\\set.gcp", 1));
    DC& target = *DcFromHandle(dc);
    raster.Draw(target, 0, 0, 64, 64);
    const uint64_t decoded = raster.DecodeCount();
    Check(decoded <= 4);
    Check(!raster.ChangedSinceDraw());
    raster.Draw(target, 0, 0, 64, 64);
    Check(raster.DecodeCount() == decoded);
    // Turned about the image's centre, then zoomed out to the coarse level.
    par.SetRotateUse(1);
    par.SetRotateAngle(30);
    par.SetRotateCor(968, 32, 0);
    raster.Draw(target, 0, 0, 64, 64);
    par.SetRotateUse(0);
    par.SetScale(4);
    par.SetStartCor(872, -64, 0);
    raster.Draw(target, 0, 0, 64, 64);
    Check(raster.DecodeCount() <= decoded + 5);
    return 0;
}
