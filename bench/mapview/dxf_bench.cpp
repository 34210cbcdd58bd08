// DXF background speed: reading a site plan the size a CAD office sends, and
// drawing it into the 480 x 538 map whole and at a survey zoom.
//   dxf_bench --make DIR          writes DIR/site.dxf (R12, about 38 MB, 140,000 entities)
//   dxf_bench --make DIR N NAME   writes DIR/NAME with N entities (670,000: about 186 MB)
//   dxf_bench --count FILE        only counts FILE's lines, read a megabyte at a time (the baseline)
//   dxf_bench --read FILE         reads FILE once (for the side-by-side script)
//   dxf_bench [benchmark flags]   the drawing benchmarks on a drawing it makes itself
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mapview/dxf/DxfDrawing.h"
#include "bench/ScratchFolder.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

// Codes right-aligned in three columns and six-decimal values, as CAD programs write R12.
void Group(std::string& out, int code, const char* value)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%3d\r\n%s\r\n", code, value);
    out += buf;
}
void Real(std::string& out, int code, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    Group(out, code, buf);
}

std::string MakeSitePlan(int entities = 140000)
{
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> north(3000000, 3010000), east(500000, 510000), step(-30, 30);
    const char* layers[] = {"ROAD", "BUILDING", "CONTOUR", "TEXT", "PIPE", "FENCE", "TREE", "BOUNDARY"};
    std::string out;
    out.reserve(size_t(entities) * 290 + (1u << 20));
    Group(out, 0, "SECTION");
    Group(out, 2, "HEADER");
    Group(out, 9, "$ACADVER");
    Group(out, 1, "AC1009");
    Group(out, 0, "ENDSEC");
    Group(out, 0, "SECTION");
    Group(out, 2, "TABLES");
    Group(out, 0, "TABLE");
    Group(out, 2, "LAYER");
    for (int i = 0; i < 8; ++i) {
        Group(out, 0, "LAYER");
        Group(out, 2, layers[i]);
        Group(out, 70, "0");
        Group(out, 62, std::to_string(i + 1).c_str());
        Group(out, 6, "CONTINUOUS");
    }
    Group(out, 0, "ENDTAB");
    Group(out, 0, "ENDSEC");
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        const char* layer = layers[i % 8];
        const double n = north(rng), e = east(rng);
        const int kind = i % 10;
        if (kind < 5) {
            Group(out, 0, "LINE");
            Group(out, 8, layer);
            Real(out, 10, e), Real(out, 20, n), Real(out, 30, 0);
            Real(out, 11, e + step(rng)), Real(out, 21, n + step(rng)), Real(out, 31, 0);
        } else if (kind < 8) {
            Group(out, 0, "POLYLINE");
            Group(out, 8, layer);
            Group(out, 66, "1");
            Group(out, 70, kind == 7 ? "1" : "0");
            double vn = n, ve = e;
            for (int v = 0; v < 7; ++v) {
                Group(out, 0, "VERTEX");
                Group(out, 8, layer);
                Real(out, 10, ve), Real(out, 20, vn), Real(out, 30, 0);
                vn += step(rng), ve += step(rng);
            }
            Group(out, 0, "SEQEND");
            Group(out, 8, layer);
        } else if (kind == 8) {
            Group(out, 0, "TEXT");
            Group(out, 8, "TEXT");
            Real(out, 10, e), Real(out, 20, n), Real(out, 30, 0);
            Real(out, 40, 2.5);
            Group(out, 1, ("P" + std::to_string(i)).c_str());
        } else {
            Group(out, 0, "CIRCLE");
            Group(out, 8, layer);
            Real(out, 10, e), Real(out, 20, n), Real(out, 30, 0);
            Real(out, 40, 1 + (i % 7));
        }
    }
    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
    return out;
}

std::string Root()
{
    static std::string root = [] {
        const std::string dir = MakeScratchFolder("pelagor-dxf-bench-");
        if (dir.empty() || !SetDeviceRoot(dir)) std::abort();
        return dir;
    }();
    return root;
}

struct Map {
    Map()
    {
        hdc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(480, 538, 1, 32, nullptr);
        dc = DcFromHandle(hdc);
        old = dc->SelectObject(bitmap);
    }
    ~Map()
    {
        dc->SelectObject(old);
        DeleteDC(hdc);
        DeleteObject(bitmap);
    }
    HDC hdc;
    HBITMAP bitmap;
    HGDIOBJ old;
    DC* dc;
};

CDxfDrawing& Drawing(GraphPar& view)
{
    static CDxfDrawing* drawing = [&] {
        std::ofstream(Root() + "/site.dxf", std::ios::binary) << MakeSitePlan();
        auto* d = new CDxfDrawing;
        d->SetViewSettings(&view);
        if (!d->Read(L"\\site.dxf", 0)) std::abort();
        return d;
    }();
    return *drawing;
}

void DrawAt(benchmark::State& state, double scale)
{
    static GraphPar view;
    view.SetClientRect(0, 0, 480, 538);
    CDxfDrawing& d = Drawing(view);
    double n0, n1, e0, e1;
    d.GetExtents(n0, n1, e0, e1);
    const double cn = (n0 + n1) / 2, ce = (e0 + e1) / 2;
    view.SetScale(scale);
    view.SetStartCor(cn - 269 * scale, ce - 240 * scale, 0);
    Map map;
    for (auto _ : state) d.Draw(*map.dc);
}

// The whole 10 km site in the map (about 21 m per pixel).
void BM_DxfDrawWhole(benchmark::State& state) { DrawAt(state, 10000.0 / 480); }
// A surveyor's working zoom: 2 m per pixel.
void BM_DxfDrawSurveyZoom(benchmark::State& state) { DrawAt(state, 2.0); }
BENCHMARK(BM_DxfDrawWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfDrawSurveyZoom)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--make") == 0) {
        const int entities = argc == 5 ? std::atoi(argv[3]) : 140000;
        const std::string name = argc == 5 ? argv[4] : "site.dxf";
        std::ofstream(std::filesystem::path(argv[2]) / name, std::ios::binary) << MakeSitePlan(entities);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
        // The least a reader of the file must do: read it a megabyte at a time and
        // count its line ends.
        const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 2;
        static char block[1 << 20];
        size_t lines = 0;
        for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
            lines += static_cast<size_t>(std::count(block, block + n, '\n'));
        close(fd);
        std::printf("%zu lines\n", lines);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        const std::filesystem::path file = std::filesystem::absolute(argv[2]);
        if (!SetDeviceRoot(file.parent_path().string())) return 2;
        CDxfDrawing d;
        const bool ok = d.Read(L"\\" + file.filename().wstring(), 0);
        std::printf("%zu entities\n", d.Entities().size());
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
