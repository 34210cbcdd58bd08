// The coordinate library at the sizes surveyors reach: reading "CorLib.dat" of
// 10,000, 100,000 and 1,000,000 points beside GDAL's CSV driver reading the same
// file in the same process, and the library dialog on 100,000 points: opening
// it (read the file, apply the display filter, one list row per point) and
// narrowing the list by a typed name. A surveyor's library of 100,000 points
// must list in under a second and filter in under 100 ms.
//   corlib_bench --make N FOLDER/CorLib.dat   writes a library of N points
//   corlib_bench --read FOLDER/CorLib.dat     reads it, as a screen opens the library
// (bench/tools/compare_corlib_with_gdal.sh times these as programs.)
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/ToolScreenHost.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {
constexpr int kDialogPoints = 100000;

class BenchHost : public IToolScreenHost {
public:
    CProject project;
    CProject& Project() override { return project; }
    int NEDisplayType() override { return 0; }
    void PinMainWindow() override {}
};

// Plane points from every source, spread over a 10 km square.
bool WriteLibrary(const std::string& host, int points)
{
    std::ofstream out(host, std::ios::binary);
    char line[160];
    for (int i = 0; i < points; ++i) {
        std::snprintf(line, sizeof line, "P%06d,%.3f,%.3f,%.3f,code%d,0,%d,\r\n", i, 3380000.0 + (i % 1000) * 10.0,
                      500000.0 + (i / 1000) * 100.0, 10.0 + i % 50, i % 7, i % 3);
        out << line;
    }
    return static_cast<bool>(out);
}

const std::string& Root()
{
    static const std::string root = [] {
        const std::string r = MakeScratchFolder("pelagor_corlib_bench_");
        if (r.empty() || !SetDeviceRoot(r))
            return std::string();
        RegisterBuiltInResources();
        return r;
    }();
    return root;
}

// The project folders of a library of that many points, made once per run.
struct Folders {
    std::wstring strDataFolder, strConfigFolder;
};
const Folders* LibraryOf(int points)
{
    static std::map<int, Folders> made;
    if (Root().empty())
        return nullptr;
    auto it = made.find(points);
    if (it != made.end())
        return &it->second;
    const std::string job = "Job" + std::to_string(points);
    std::filesystem::create_directories(Root() + "/" + job + "/Data");
    std::filesystem::create_directories(Root() + "/" + job + "/Config");
    if (!WriteLibrary(Root() + "/" + job + "/Data/CorLib.dat", points))
        return nullptr;
    Folders& p = made[points];
    p.strDataFolder = L"\\" + std::wstring(job.begin(), job.end()) + L"\\Data";
    p.strConfigFolder = L"\\" + std::wstring(job.begin(), job.end()) + L"\\Config";
    return &p;
}

BenchHost* DialogHost()
{
    static BenchHost* host = []() -> BenchHost* {
        const Folders* p = LibraryOf(kDialogPoints);
        if (!p)
            return nullptr;
        auto* h = new BenchHost;
        h->project.strDataFolder = p->strDataFolder;
        h->project.strConfigFolder = p->strConfigFolder;
        SetToolScreenHost(h);
        return h;
    }();
    return host;
}

void SetPerPoint(benchmark::State& state, int points)
{
    state.counters["ns_per_point"] =
        benchmark::Counter(double(points) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The file alone, without the list, to tell reading from showing.
void BM_ReadLibrary(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const Folders* p = LibraryOf(points);
    if (!p) {
        state.SkipWithError("no scratch device root");
        return;
    }
    for (auto _ : state) {
        CCorLib lib(p->strDataFolder, p->strConfigFolder);
        if (!lib.Load() || lib.m_AllPoints.size() != static_cast<size_t>(points)) {
            state.SkipWithError("library not read whole");
            return;
        }
    }
    SetPerPoint(state, points);
}
BENCHMARK(BM_ReadLibrary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// GDAL's CSV driver reading every feature of the same file in this process,
// reached through its C interface at run time (no development files needed).
struct Gdal {
    using Dataset = void*;
    void (*allRegister)() = nullptr;
    Dataset (*openEx)(const char*, unsigned, const char* const*, const char* const*, const char* const*) = nullptr;
    void* (*getLayer)(Dataset, int) = nullptr;
    void* (*nextFeature)(void*) = nullptr;
    void (*destroyFeature)(void*) = nullptr;
    void (*close)(Dataset) = nullptr;
    bool ok = false;

    Gdal()
    {
        void* lib = dlopen("libgdal.so", RTLD_NOW);
        if (!lib)
            lib = dlopen("libgdal.so.32", RTLD_NOW);
        if (!lib)
            return;
        auto get = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); };
        get(allRegister, "GDALAllRegister");
        get(openEx, "GDALOpenEx");
        get(getLayer, "GDALDatasetGetLayer");
        get(nextFeature, "OGR_L_GetNextFeature");
        get(destroyFeature, "OGR_F_Destroy");
        get(close, "GDALClose");
        ok = allRegister && openEx && getLayer && nextFeature && destroyFeature && close;
        if (ok)
            allRegister();
    }
};

void BM_GdalCsvRead(benchmark::State& state)
{
    static Gdal gdal;
    const int points = static_cast<int>(state.range(0));
    if (!gdal.ok || !LibraryOf(points)) {
        state.SkipWithError("GDAL's library (libgdal) or the scratch folder is missing");
        return;
    }
    const std::string path = "CSV:" + Root() + "/Job" + std::to_string(points) + "/Data/CorLib.dat";
    const char* const drivers[] = {"CSV", nullptr};
    const char* const options[] = {"HEADERS=NO", nullptr};
    constexpr unsigned kVector = 0x04;
    for (auto _ : state) {
        Gdal::Dataset ds = gdal.openEx(path.c_str(), kVector, drivers, options, nullptr);
        void* layer = ds ? gdal.getLayer(ds, 0) : nullptr;
        if (!layer) {
            state.SkipWithError("GDAL could not open the library as CSV");
            return;
        }
        int read = 0;
        while (void* feature = gdal.nextFeature(layer)) {
            gdal.destroyFeature(feature);
            ++read;
        }
        gdal.close(ds);
        if (read != points) {
            state.SkipWithError("GDAL read another number of points");
            return;
        }
    }
    SetPerPoint(state, points);
}
BENCHMARK(BM_GdalCsvRead)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenLibraryOfHundredThousandPoints(benchmark::State& state)
{
    if (!DialogHost()) {
        state.SkipWithError("no scratch device root");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        CToolCoordinateLibDlg dlg;
        if (!dlg.Create(CToolCoordinateLibDlg::kTemplate)) {
            state.SkipWithError("dialog not made");
            return;
        }
        rows = static_cast<CListCtrl*>(dlg.GetDlgItem(CToolCoordinateLibDlg::kList))->GetItemCount();
        state.PauseTiming();
        dlg.DestroyWindow();
        PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenLibraryOfHundredThousandPoints)->Unit(benchmark::kMillisecond);

void BM_FilterLibraryByName(benchmark::State& state)
{
    if (!DialogHost()) {
        state.SkipWithError("no scratch device root");
        return;
    }
    CToolCoordinateLibDlg dlg;
    if (!dlg.Create(CToolCoordinateLibDlg::kTemplate)) {
        state.SkipWithError("dialog not made");
        return;
    }
    CWnd* search = dlg.GetDlgItem(CToolCoordinateLibDlg::kSearch);
    auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(CToolCoordinateLibDlg::kList));
    // Alternate a narrowing name (100 rows) with the empty text (every row),
    // the two ends of what typing does.
    const wchar_t* texts[] = {L"P0123", L""};
    int i = 0, narrowRows = 0;
    for (auto _ : state) {
        search->SetWindowText(texts[i % 2]);  // the edit's EN_CHANGE refills the list
        if (i % 2 == 0)
            narrowRows = list->GetItemCount();
        ++i;
    }
    state.counters["narrow_rows"] = narrowRows;
    dlg.DestroyWindow();
}
BENCHMARK(BM_FilterLibraryByName)->Unit(benchmark::kMillisecond);

// --read: the library's folder is the data folder of a device root one level up.
int ReadAsProgram(const std::string& file)
{
    const std::filesystem::path host = std::filesystem::absolute(file);
    const std::filesystem::path folder = host.parent_path();
    if (host.filename() != "CorLib.dat" || !SetDeviceRoot(folder.parent_path().string()))
        return 2;
    const std::string name = folder.filename().string();
    CCorLib lib(L"\\" + std::wstring(name.begin(), name.end()), L"");
    if (!lib.Load()) {
        std::fprintf(stderr, "corlib_bench: cannot read %s\n", file.c_str());
        return 1;
    }
    std::printf("%zu points\n", lib.m_AllPoints.size());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--make" && argc == 4)
        return WriteLibrary(argv[3], std::atoi(argv[2])) ? 0 : 1;
    if (mode == "--read" && argc == 3)
        return ReadAsProgram(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
