// The map as a surveyor uses it, in a 480 x 538 view: the vector benchmark's
// shapefiles (200,000 points, 20,000 polygons of 250 vertices) as backgrounds and a
// data file of 100,000 vertices on top, rendered at a survey zoom and whole, and a
// pan step. The shapefiles are made by gis_bench (built beside this program).
// BM_MapMemory reports the resident memory the loaded and drawn map adds to the
// program (and the allocator's share of it) against the data's own bytes on disk:
// the shapefiles' .shp, .shx and .dbf and the data file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "datastore/DataFileStore.h"
#include "bench/ScratchFolder.h"
#include "mapview/engine/Graph.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

std::string g_gisBench;

// Bytes the allocator has handed out and not had back.
double HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);  // small blocks and mapped ones
}

// Resident bytes of this process now.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct Scene {
    double residentBefore = 0, heapBefore = 0;
    std::string dir;
    GraphPar par;
    CGraph graph;
    BackgroundFileList files;
    CDataFileStore store;
    double n0 = 0, e0 = 0, n1 = 0, e1 = 0;

    Scene()
    {
        dir = MakeScratchFolder("pelagor-map-bench-");
        if (dir.empty() || std::system((g_gisBench + " --make " + dir).c_str()) != 0 || !SetDeviceRoot(dir)) std::abort();
        par.SetClientRect(0, 0, 480, 538);
        graph.SetGraphPar(&par);
        WarmUp();
        residentBefore = ResidentBytes();
        heapBefore = HeapBytes();
        files.items.push_back({1, L"\\polygons.shp", 9, L"", L"", L""});
        files.items.push_back({1, L"\\points.shp", 9, L"", L"", L""});
        ScriptedMessageBoxes quiet;
        graph.SetShapefileList(&files);
        if (!graph.GetBackgroundExtent(n0, e0, n1, e1)) std::abort();
        // 1,000 surveyed lines of 100 vertices over the same block.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> n(n0, n1), e(e0, e1), step(-5, 5);
        for (int i = 0; i < 1000; ++i) {
            FeatureAttributes a;
            a.name = L"L" + std::to_wstring(i);
            a.form = kFormLine;
            store.CreateFeature(a, &graph);
            SolutionRecord v;
            v.north = n(rng);
            v.east = e(rng);
            for (int k = 0; k < 100; ++k) {
                v.north += step(rng);
                v.east += step(rng);
                store.CurrentFeature()->PutVertex(v, true);
            }
        }
        store.EndCurrentFeature();
    }
    // The program before any data is opened: the empty map drawn with the data
    // file's fonts, so that fonts and code already in memory are not counted as
    // the data's.
    void WarmUp()
    {
        graph.Render();
        auto surface = std::make_shared<Surface>(100, 100);
        DC dc(surface, POINT{0, 0}, RECT{0, 0, 100, 100});
        RECT r{0, 0, 100, 100};
        HFONT font = CreateFont(28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        for (HFONT f : {HFONT(0), font}) {
            HGDIOBJ old = f ? dc.SelectObject(f) : 0;
            dc.DrawText(L"L1 Lot1 P1:0.5m \u6D4B", -1, &r, 0);
            if (old) dc.SelectObject(old);
        }
        DeleteObject(font);
    }
    // What the data occupies on disk (the data file written for the purpose).
    double DataBytes()
    {
        store.SetFilePath(L"\\data.txt");
        if (!store.Save()) std::abort();
        double bytes = 0;
        for (const char* name : {"polygons.shp", "polygons.shx", "polygons.dbf", "points.shp", "points.shx",
                                 "points.dbf", "data.txt"})
            bytes += double(std::filesystem::file_size(std::filesystem::path(dir) / name));
        return bytes;
    }
    void View(double metresPerPixel)
    {
        const double cn = (n0 + n1) / 2, ce = (e0 + e1) / 2;
        par.SetScale(metresPerPixel);
        par.SetStartCor(cn - 269 * metresPerPixel, ce - 240 * metresPerPixel, 0);
    }
};

// The program's own peak resident size: the shapefile maker is a child and not counted.
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

Scene& TheScene()
{
    static Scene* scene = new Scene;
    return *scene;
}

struct Screen {
    Screen()
    {
        hdc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(480, 538, 1, 32, nullptr);
        dc = DcFromHandle(hdc);
        old = dc->SelectObject(bitmap);
    }
    ~Screen()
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

// What a repaint after a view change costs: the backgrounds rendered, the buffer
// copied, the data file drawn on top.
void Redraw(Scene& s, Screen& screen)
{
    s.graph.Render();
    s.graph.Blit(*screen.dc, 0, 0);
    s.store.DrawFeatures(*screen.dc, ElementFilterPar{});
}

// Loading everything and drawing it at both zooms: the resident growth against the data's size.
void BM_MapMemory(benchmark::State& state)
{
    // Measured once, on the first run, before anything else has run: later
    // repetitions would count what the earlier ones left behind (the data
    // file's writing among it).
    static double grown = -1, heap = 0, data = 0;
    for (auto _ : state) {
        if (grown >= 0) continue;
        Scene& s = TheScene();
        Screen screen;
        s.View(2.0);
        Redraw(s, screen);
        s.View(42.0);
        Redraw(s, screen);
        grown = ResidentBytes() - s.residentBefore;
        heap = HeapBytes() - s.heapBefore;
        data = s.DataBytes();
    }
    state.counters["resident_MB"] = grown / 1e6;
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["data_MB"] = data / 1e6;
    state.counters["ratio"] = grown / data;
}
BENCHMARK(BM_MapMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MapRedraw(benchmark::State& state)
{
    Scene& s = TheScene();
    s.View(state.range(0) / 100.0);
    Screen screen;
    for (auto _ : state) Redraw(s, screen);
    state.counters["peak_MB"] = PeakMegabytes();
}
// 2 m per pixel (a survey zoom) and the whole 20 x 10 km block (about 42 m per pixel).
BENCHMARK(BM_MapRedraw)->Arg(200)->Arg(4200)->Unit(benchmark::kMillisecond);

void BM_MapPanStep(benchmark::State& state)
{
    Scene& s = TheScene();
    s.View(2.0);
    Screen screen;
    int dx = 10;
    for (auto _ : state) {
        s.graph.Pan(POINT{240, 269}, POINT{240 + dx, 269});
        dx = -dx;
        s.graph.Blit(*screen.dc, 0, 0);
        s.store.DrawFeatures(*screen.dc, ElementFilterPar{});
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_MapPanStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    g_gisBench = (std::filesystem::path(argv[0]).parent_path() / ".." / "gis" / "gis_bench").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
