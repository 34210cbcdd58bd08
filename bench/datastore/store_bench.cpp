// Data files at the sizes surveyors reach: load and save of files of 10,000 to
// 1,000,000 vertices, held as lines of 100 vertices or as single points, so the
// growth with the size shows; and the cost of appending one point to files of
// growing size (it must not grow with the file). The program modes below serve
// bench/datastore/compare_with_ogr2ogr.sh, which times whole processes:
//   datastore_bench --make-points N FILE      a data file of N point features
//   datastore_bench --make-lines N FILE       N vertices in lines of 100
//   datastore_bench --make-points-csv N FILE  the same N points as CSV, for GDAL
//   datastore_bench --load FILE               open the data file, as the program does
//   datastore_bench --load-warm FILE          open it three times in one process; prints the
//                                             last opening's time in seconds (the warm load)
//   datastore_bench --save FILE               open it and write it back
//   datastore_bench --save-anew FILE OUT      open it and write every line anew into OUT (a file not
//                                             there yet, so no line is copied); prints the seconds of
//                                             the load and of the save, each timed inside, wall
//                                             and then CPU
//   datastore_bench --export-csv FILE OUT     open it, work out the grid coordinates (Gauss-Kruger,
//                                             central meridian 117 E, CGCS2000) as the program does,
//                                             and export a CSV coordinate list
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ScratchFolder.h"
#include "datastore/CoordListExport.h"
#include "datastore/DataFileStore.h"
#include "datastore/SogLine.h"
#include "geodesy/Geodesy.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

namespace {
void EnsureRoot() {
    static bool ready = [] {
        const std::string dir = MakeScratchFolder("pelagor-bench-store-");
        return !dir.empty() && SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
}

SolutionRecord Vertex(int i) {
    SolutionRecord r;
    r.latitude = 30 + i * 1e-6;
    r.longitude = 117 + i * 1e-6;
    r.height = 10;
    r.statusText = L"Dif 3D";
    r.solutionType = 4;
    r.localYear = 2026;
    r.localMonth = 12;
    r.localDay = 12;
    r.gpsWeek = 2448;
    SetPointIndex(r, i);
    return r;
}

// Writes `vertices` vertices to a host file, as lines of 100 vertices or as
// that many points, formatted by the store's own line writer. The store is not
// used, so that making a file costs the same whatever the store's speed.
bool WriteHostFile(const std::string& host, int vertices, bool points) {
    std::FILE* out = std::fopen(host.c_str(), "wb");
    if (!out) return false;
    FeatureAttributes a;
    a.form = points ? kFormPoint : kFormLine;
    std::wstring block;
    for (int i = 0; i < vertices; ++i) {
        const int index = points ? 0 : i % 100;
        a.id = points ? i + 1 : i / 100 + 1;
        a.name = (points ? L"P" : L"L") + std::to_wstring(a.id);
        block += FormatSogLine(a, index, Vertex(points ? i : index));
        if (block.size() > (1 << 20) || i + 1 == vertices) {
            const std::string bytes = WideToMb(block);
            if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) break;
            block.clear();
        }
    }
    return std::fclose(out) == 0;
}

// The same points for GDAL's CSV driver: a header and the data file's own
// fields, the position as X (longitude) and Y (latitude).
bool WritePointsCsv(const std::string& host, int vertices) {
    std::FILE* out = std::fopen(host.c_str(), "wb");
    if (!out) return false;
    std::fputs("id,section,index,name,Y,X,height,antenna,remark,sats,status,type,pdop,hdop,vdop,age,sigma,time,week,"
               "seconds\r\n",
               out);
    FeatureAttributes a;
    a.form = kFormPoint;
    for (int i = 0; i < vertices; ++i) {
        a.id = i + 1;
        a.name = L"P" + std::to_wstring(a.id);
        std::string line = WideToMb(FormatSogLine(a, 0, Vertex(i)));
        // The data file ends every field with a comma; CSV separates them.
        line.erase(line.size() - 3, 1);
        std::fputs(line.c_str(), out);
    }
    return std::fclose(out) == 0;
}

// A device path for a file of the given shape, made once per run.
std::wstring BenchFile(int vertices, bool points) {
    EnsureRoot();
    const std::wstring name = std::wstring(L"\\") + (points ? L"points" : L"lines") + std::to_wstring(vertices) + L".sog";
    const std::string host = *ResolveHostPath(name);
    if (!std::filesystem::exists(host) && !WriteHostFile(host, vertices, points)) std::abort();
    return name;
}

void Load(benchmark::State& state, bool points) {
    const int vertices = static_cast<int>(state.range(0));
    const std::wstring path = BenchFile(vertices, points);
    for (auto _ : state) {
        CDataFileStore store;
        if (!store.Load(path, nullptr) || store.GetFeatureCount() != (points ? vertices : vertices / 100)) {
            state.SkipWithError("the data file did not load whole");
            return;
        }
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(double(vertices) * state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadPointFile(benchmark::State& state) { Load(state, true); }
void BM_LoadLineFile(benchmark::State& state) { Load(state, false); }
BENCHMARK(BM_LoadPointFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLineFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SaveLineFile(benchmark::State& state) {
    const int vertices = static_cast<int>(state.range(0));
    CDataFileStore store;
    if (!store.Load(BenchFile(vertices, false), nullptr)) {
        state.SkipWithError("the data file did not load");
        return;
    }
    store.SetFilePath(L"\\saved.sog");
    for (auto _ : state)
        if (!store.Save()) {
            state.SkipWithError("the data file was not written");
            return;
        }
    state.counters["ns_per_vertex"] = benchmark::Counter(double(vertices) * state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveLineFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AppendOnePoint(benchmark::State& state) {
    CDataFileStore store;
    store.Load(BenchFile(static_cast<int>(state.range(0)), false), nullptr);
    store.SetFilePath(L"\\appended.sog");
    store.SetBackupPath(L"\\appended.bak");
    FeatureAttributes a;
    a.name = L"P";
    store.CreateFeature(a, nullptr);
    for (auto _ : state) {
        store.epochBuffer.AddEpoch(Vertex(0), false);
        benchmark::DoNotOptimize(store.AppendCurrentFeature(true));
    }
}
BENCHMARK(BM_AppendOnePoint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Program modes: a host file path is reached through a device root at its folder.
std::wstring DevicePathOf(const std::string& host) {
    const std::filesystem::path p = std::filesystem::absolute(host);
    if (!SetDeviceRoot(p.parent_path().string())) std::exit(2);
    return L"\\" + Utf8ToWide(p.filename().string());
}

int LoadedStore(const std::string& host, CDataFileStore& store) {
    if (!store.Load(DevicePathOf(host), nullptr)) {
        std::fprintf(stderr, "datastore_bench: cannot read %s\n", host.c_str());
        return 1;
    }
    return 0;
}

int RunProgramMode(int argc, char** argv) {
    const std::string mode = argv[1];
    if ((mode == "--make-points" || mode == "--make-lines" || mode == "--make-points-csv") && argc == 4) {
        const int n = std::atoi(argv[2]);
        const bool ok = mode == "--make-points-csv" ? WritePointsCsv(argv[3], n)
                                                    : WriteHostFile(argv[3], n, mode == "--make-points");
        return ok ? 0 : 1;
    }
    CDataFileStore store;
    if (mode == "--load" && argc == 3) return LoadedStore(argv[2], store);
    if (mode == "--load-warm" && argc == 3) {
        double seconds = 0;
        for (int i = 0; i < 3; ++i) {
            CDataFileStore again;
            const auto start = std::chrono::steady_clock::now();
            if (LoadedStore(argv[2], again)) return 1;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("%.4f\n", seconds);
        return 0;
    }
    if (mode == "--save" && argc == 3) return LoadedStore(argv[2], store) || !store.Save();
    if (mode == "--save-anew" && argc == 4) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t startCpu = std::clock();
        if (LoadedStore(argv[2], store)) return 1;
        const auto loaded = std::chrono::steady_clock::now();
        const std::clock_t loadedCpu = std::clock();
        std::filesystem::remove(argv[3]);
        // Another file holds none of the store's lines: every one is made anew.
        const std::wstring out = DevicePathOf(argv[3]);
        store.SetFilePath(out);
        if (!store.Save()) {
            std::fprintf(stderr, "datastore_bench: cannot write %s\n", argv[3]);
            return 1;
        }
        const auto saved = std::chrono::steady_clock::now();
        const std::clock_t savedCpu = std::clock();
        std::printf("%.4f %.4f %.4f %.4f\n", std::chrono::duration<double>(loaded - start).count(),
                    std::chrono::duration<double>(saved - loaded).count(),
                    double(loadedCpu - startCpu) / CLOCKS_PER_SEC, double(savedCpu - loadedCpu) / CLOCKS_PER_SEC);
        return 0;
    }
    if (mode == "--export-csv" && argc == 4) {
        if (LoadedStore(argv[2], store)) return 1;
        CGeodesy geodesy;
        CoordSysParams cs = DefaultCoordSysParams();
        cs.szdCenter = 117.0;
        geodesy.Load(cs);
        for (int i = 0; i < store.GetFeatureCount(); ++i)
            for (StoredVertex& v : store.GetFeature(i)->vertices)
                geodesy.Wgs84ToLocalGrid(v.latitude, v.longitude, v.height, v.north, v.east, v.up);
        const std::wstring out = DevicePathOf(argv[3]);
        return ExportCoordListCsv(store, out, kExportLatLonHXYH, L"Name,B,L,H,x,y,h,Remark\r\n") ? 0 : 1;
    }
    std::fprintf(stderr, "datastore_bench: unknown mode or arguments (see the top of store_bench.cpp)\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc >= 2 ? argv[1] : "";
    for (const char* mode :
         {"--make-points", "--make-lines", "--make-points-csv", "--load", "--load-warm", "--save", "--save-anew",
          "--export-csv"})
        if (first == mode) return RunProgramMode(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
