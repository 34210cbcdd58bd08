// The coordinate library dialog on a large "CorLib.dat": opening it (read the
// file, apply the display filter, one list row per point) and narrowing the
// list by a typed name. A surveyor's library of 100,000 points must list in
// under a second and filter in under 100 ms.
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/ToolScreenHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
constexpr int kPoints = 100000;

class BenchHost : public IToolScreenHost {
public:
    CProject project;
    CProject& Project() override { return project; }
    int NEDisplayType() override { return 0; }
    void PinMainWindow() override {}
};

BenchHost* MakeBigLibrary()
{
    static BenchHost* host = []() -> BenchHost* {
        const std::string root = MakeScratchFolder("pelagor_corlib_bench_");
        if (root.empty() || !SetDeviceRoot(root))
            return nullptr;
        RegisterBuiltInResources();
        std::filesystem::create_directories(root + "/Job/Data");
        std::filesystem::create_directories(root + "/Job/Config");
        std::ofstream out(root + "/Job/Data/CorLib.dat", std::ios::binary);
        char line[160];
        for (int i = 0; i < kPoints; ++i) {
            // Plane points from every source, spread over a 10 km square.
            std::snprintf(line, sizeof line, "P%06d,%.3f,%.3f,%.3f,code%d,0,%d,\r\n", i, 3380000.0 + (i % 1000) * 10.0,
                          500000.0 + (i / 1000) * 100.0, 10.0 + i % 50, i % 7, i % 3);
            out << line;
        }
        auto* h = new BenchHost;
        h->project.strDataFolder = L"\\Job\\Data";
        h->project.strConfigFolder = L"\\Job\\Config";
        SetToolScreenHost(h);
        return h;
    }();
    return host;
}

// The file alone, without the list, to tell reading from showing.
void BM_ReadLibraryOfHundredThousandPoints(benchmark::State& state)
{
    BenchHost* host = MakeBigLibrary();
    if (!host) {
        state.SkipWithError("no scratch device root");
        return;
    }
    size_t shown = 0;
    for (auto _ : state) {
        CCorLib lib(host->project.strDataFolder, host->project.strConfigFolder);
        lib.LoadDisplayFilter();
        if (!lib.Load()) {
            state.SkipWithError("library not read");
            return;
        }
        shown = lib.m_ShownPoints.size();
    }
    state.counters["points"] = static_cast<double>(shown);
}
BENCHMARK(BM_ReadLibraryOfHundredThousandPoints)->Unit(benchmark::kMillisecond);

void BM_OpenLibraryOfHundredThousandPoints(benchmark::State& state)
{
    if (!MakeBigLibrary()) {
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
    if (!MakeBigLibrary()) {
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
} // namespace
