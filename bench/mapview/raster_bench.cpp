// The raster background in a 480 x 538 map: a pyramid of a 4096 x 4096 picture in
// 256-pixel JPEG tiles (five levels, 1 m pixels). Tile decoding beside the bare
// libjpeg-turbo on the same tiles, a redraw at each zoom (every redraw reads and
// decodes the tiles in view), a pan step, and sets of many tiles in view drawn in
// the map's steps.
//   raster_bench --make DIR   writes the pyramid (ImageMagick), its ".gcp", the whole picture
//                             as one JPEG and two crowded sets (64 x 64 and 3 x 3 tiles), then exits
//   raster_bench DIR [benchmark flags]
// bench/mapview/compare_tiles_with_djpeg.sh runs it beside djpeg on the same tiles.
// The image header first: jpeglib.h defines TRUE and FALSE as macros.
#include "image/DibImage.h"
#include "mapview/raster/RasterBackground.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/image/BareLibjpeg.h"

namespace {

constexpr int kSide = 4096, kTile = 256, kLevels = 5;
constexpr double kNorth0 = 4000000, kEast0 = 500000;  // top-left corner; 1 m pixels
std::string g_dir;

// One JPEG linked under every tile name of a one-level set of side x side tiles.
bool MakeCrowd(const std::string& dir, const std::string& name, int side, int width, int height)
{
    const std::string set = dir + "/" + name;
    std::filesystem::create_directories(set + "/0");
    if (std::system(("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                     " -seed 3 plasma:fractal -quality 85 " + set + "/tile.jpg")
                        .c_str()))
        return false;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            std::filesystem::create_hard_link(set + "/tile.jpg", set + "/0/" + std::to_string(r) + "x" + std::to_string(c) + ".jpg");
    std::ofstream(set + "/set.gcp") << "0\n" << side * height << ",0\n" << side * width << "," << side * height
                                    << ",1,1\n" << width << "," << height << "\n1\n" << side << "," << side << ",1,1\n";
    return true;
}

bool Make(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/source.ppm";
    if (std::system(("/usr/bin/convert -size 4096x4096 -seed 7 plasma:fractal -blur 0x1 -depth 8 " + source).c_str()))
        return false;
    std::string gcp = "0\n" + std::to_string(kNorth0) + "," + std::to_string(kEast0) + "\n4096,4096,1,1\n256,256\n" +
                      std::to_string(kLevels) + "\n";
    for (int level = 0; level < kLevels; ++level) {
        const int side = kSide >> level, tiles = side / kTile;
        const std::string out = dir + "/" + std::to_string(level);
        std::filesystem::create_directories(out);
        const std::string cut = "/usr/bin/convert " + source + " -resize " + std::to_string(side) + "x" +
                                std::to_string(side) + " -crop 256x256 -set filename:t '%[fx:page.y/256]x%[fx:page.x/256]'" +
                                " +repage -quality 85 '" + out + "/%[filename:t].jpg'";
        if (std::system(cut.c_str())) return false;
        gcp += std::to_string(tiles) + "," + std::to_string(tiles) + "," + std::to_string(1 << level) + "," +
               std::to_string(1 << level) + "\n";
    }
    std::ofstream(dir + "/pyramid.gcp") << gcp;
    // The whole picture as one JPEG, for djpeg in a single run.
    if (std::system(("/usr/bin/convert " + source + " -quality 85 " + dir + "/whole.jpg").c_str())) return false;
    std::filesystem::remove(source);
    return MakeCrowd(dir, "crowd64", 64, 256, 192) && MakeCrowd(dir, "crowd3", 3, 4096, 4096);
}

// The full-resolution tiles, read once into memory.
const std::vector<std::vector<uint8_t>>& Tiles()
{
    static const std::vector<std::vector<uint8_t>> tiles = [] {
        std::vector<std::vector<uint8_t>> t;
        for (int r = 0; r < kSide / kTile; ++r)
            for (int c = 0; c < kSide / kTile; ++c) {
                std::ifstream in(g_dir + "/0/" + std::to_string(r) + "x" + std::to_string(c) + ".jpg", std::ios::binary);
                t.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            }
        return t;
    }();
    return tiles;
}

void BM_TileDecodeOurs(benchmark::State& state)
{
    uint64_t pixels = 0;
    for (auto _ : state) {
        for (const auto& bytes : Tiles()) {
            CDibMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
            CDibImage image;
            if (!image.Decode(&file, DIB_TYPE_JPG)) {
                state.SkipWithError(image.GetLastError());
                return;
            }
            pixels += uint64_t(image.GetWidth()) * image.GetHeight();
            benchmark::DoNotOptimize(image.GetBits(0));
        }
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileDecodeOurs)->Unit(benchmark::kMillisecond);

// What djpeg does without its output: the same library, the same (default) integer DCT.
void BM_TileDecodeBareLibjpeg(benchmark::State& state)
{
    uint64_t pixels = 0;
    std::vector<uint8_t> image;
    for (auto _ : state) {
        for (const auto& bytes : Tiles()) pixels += DecodeWithBareLibjpeg(bytes, image);
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileDecodeBareLibjpeg)->Unit(benchmark::kMillisecond);

struct Map {
    GraphPar par;
    CRasterBackground raster;
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(480, 538, 1, 32, nullptr);
    HGDIOBJ old = DcFromHandle(hdc)->SelectObject(bitmap);

    Map()
    {
        par.SetClientRect(0, 0, 480, 538);
        raster.SetViewSettings(&par);
        if (!raster.Load(L"\\pyramid.gcp", 1)) std::abort();
    }
    ~Map()
    {
        DcFromHandle(hdc)->SelectObject(old);
        DeleteDC(hdc);
        DeleteObject(bitmap);
    }
    // Centres the view on the picture at the given metres per pixel, moved east by shift metres.
    void View(double mpp, double shift = 0)
    {
        par.SetScale(mpp);
        par.SetStartCor(kNorth0 - kSide / 2 - 269 * mpp, kEast0 + kSide / 2 - 240 * mpp + shift, 0);
    }
    void Draw() { raster.Draw(*DcFromHandle(hdc), 0, 0, 480, 538); }
};

// A redraw at a zoom given in hundredths of a metre per pixel, with the tiles it decodes.
void BM_RasterRedraw(benchmark::State& state)
{
    Map map;
    map.View(state.range(0) / 100.0);
    const uint64_t decoded = map.raster.DecodeCount();
    for (auto _ : state) map.Draw();
    state.counters["tiles decoded"] =
        benchmark::Counter(double(map.raster.DecodeCount() - decoded), benchmark::Counter::kAvgIterations);
}
// From four screen pixels to a metre to the whole picture (8.5 m per pixel) and past it.
BENCHMARK(BM_RasterRedraw)->Arg(25)->Arg(100)->Arg(150)->Arg(300)->Arg(600)->Arg(900)->Arg(2000)
    ->Unit(benchmark::kMillisecond);

// Panning east 32 pixels a step at 1 m per pixel, back and forth across the picture.
void BM_RasterPanStep(benchmark::State& state)
{
    Map map;
    double shift = -1600, step = 32;
    map.View(1, shift);
    const uint64_t decoded = map.raster.DecodeCount();
    for (auto _ : state) {
        if (shift + step > 1600 || shift + step < -1600) step = -step;
        shift += step;
        map.View(1, shift);
        map.Draw();
    }
    state.counters["tiles decoded per step"] =
        benchmark::Counter(double(map.raster.DecodeCount() - decoded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RasterPanStep)->Unit(benchmark::kMillisecond);

// Sets of many tiles in view at once, as the map draws them on the screen: steps of
// at most 40 ms of decoding each (and one tile at least), until the window is whole.
// The longest step is the longest the window waits between two of its messages.
void BM_RasterCrowdStep(benchmark::State& state)
{
    const int side = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    const std::wstring gcp = L"\\crowd" + std::to_wstring(side) + L"\\set.gcp";
    GraphPar par;
    par.SetClientRect(0, 0, 480, 538);
    const double scale = std::max(double(side * width) / 480, double(side * height) / 538);
    par.SetScale(scale);
    par.SetStartCor(side * height - 538 * scale, 0, 0);
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(480, 538, 1, 32, nullptr);
    HGDIOBJ old = DcFromHandle(hdc)->SelectObject(bitmap);
    double longest = 0, steps = 0, held = 0;
    for (auto _ : state) {
        CRasterBackground raster;
        raster.SetViewSettings(&par);
        if (!raster.Load(gcp, 1)) std::abort();
        raster.SetStepMs(40);
        do {
            const auto start = std::chrono::steady_clock::now();
            raster.Draw(*DcFromHandle(hdc), 0, 0, 480, 538);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++steps;
        } while (raster.Pending());
        held = std::max(held, double(raster.MostHeldBytes()));
    }
    state.counters["longest step ms"] = longest;
    state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
    state.counters["most held MB"] = held / (1 << 20);
    DcFromHandle(hdc)->SelectObject(old);
    DeleteDC(hdc);
    DeleteObject(bitmap);
}
// 64 x 64 tiles of 256 x 192, and 3 x 3 tiles of 4096 x 4096, the whole set in view.
BENCHMARK(BM_RasterCrowdStep)->Args({64, 256, 192})->Args({3, 4096, 4096})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) return Make(argv[2]) ? 0 : 1;
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s --make DIR | %s DIR [benchmark flags]\n", argv[0], argv[0]);
        return 2;
    }
    g_dir = argv[1];
    if (!SetDeviceRoot(g_dir)) return 1;
    argv[1] = argv[0];
    ++argv, --argc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
