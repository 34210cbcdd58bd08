// The record browser on a data file of 100,000 stored vertices: opening it
// (grid coordinates of every vertex, one list row each with sixteen texts) and
// scrolling its list by a page. A surveyor's day of automatic lines must open
// in under a second in a fresh process and scroll a page within a frame (16 ms).
#include "datascreens/browse/RecordBrowseHost.h"
#include "datascreens/browse/RecordLookoverDlg.h"
#include "bench/ScratchFolder.h"
#include "geodesy/Geodesy.h"
#include "platform/base/DeviceFs.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
constexpr int kLines = 1000;
constexpr int kVerticesPerLine = 100;

class BenchHost : public IRecordBrowseHost {
public:
    BenchHost()
    {
        CoordSysParams cs = DefaultCoordSysParams();
        cs.szdCenter = 114.0;
        geodesy.Load(cs);
        for (int l = 0; l < kLines; ++l) {
            FeatureAttributes a;
            a.name = L"L" + std::to_wstring(l);
            a.remark = L"道路";
            a.form = kFormLine;
            a.antennaHeight = 1.8;
            a.extProperties = {L"沥青", L"二级"};
            store.CreateFeature(a, nullptr);
            CFeature* f = store.CurrentFeature();
            for (int v = 0; v < kVerticesPerLine; ++v) {
                SolutionRecord r;
                r.latitude = 30.5 + l * 1e-4;
                r.longitude = 114.3 + v * 1e-5;
                r.height = 25.0 + v * 0.01;
                r.satsUsed = 9;
                r.statusText = L"Dif 3D";
                r.pdop = 1.8;
                r.residualSigma = static_cast<float>(0.01 * (v % 5));
                r.localMonth = 12;
                r.localDay = 12;
                r.localHour = 8;
                r.localMinute = v % 60;
                r.localSecond = 5.0;
                SetPointIndex(r, v);
                f->vertices.push_back(r);
            }
        }
        store.EndCurrentFeature();
        settings.dMaxStandardDeviationOfResiduals = 0.03;
    }
    CDataFileStore& Store() override { return store; }
    void RecomputeRecordCoords() override
    {
        for (int i = 0; i < store.GetFeatureCount(); ++i) {
            CFeature* f = store.GetFeature(i);
            for (StoredVertex& r : f->vertices) {
                geodesy.Wgs84ToLocalGrid(r.latitude, r.longitude, r.height, r.north, r.east, r.up);
                r.up -= f->attributes.antennaHeight;
            }
        }
    }
    bool WriteLog(const std::wstring&) override { return true; }
    const RecordPar& Recording() override { return settings; }
    int NEDisplayType() override { return 0; }
    const PropertyTemplate& PropertyOptions() override { return options; }
    bool EditExtProperties(CWnd*, std::vector<std::wstring>&) override { return false; }
    bool FollowInCoordinateLibrary(const std::vector<StoredPointChange>&, std::wstring&) override { return true; }
    void ReadDataFileAgain() override {}

    CDataFileStore store;
    CGeodesy geodesy;
    RecordPar settings;
    PropertyTemplate options;
};

BenchHost* Host()
{
    static BenchHost* host = []() -> BenchHost* {
        const std::string dir = MakeScratchFolder("pelagor_browser_bench_");
        if (dir.empty() || !SetDeviceRoot(dir))
            return nullptr;
        RegisterBuiltInResources();
        return new BenchHost;
    }();
    return host;
}

void BM_OpenBrowserOnHundredThousandVertices(benchmark::State& state)
{
    BenchHost* host = Host();
    if (!host) {
        state.SkipWithError("no scratch device root");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        CDataFileRecordLookoverDlg dlg(*host);
        if (!dlg.Create(CDataFileRecordLookoverDlg::kTemplate)) {
            state.SkipWithError("dialog not made");
            return;
        }
        dlg.ShowWindow(SW_SHOW);
        PumpUntilIdle();  // the first paint is part of opening
        rows = dlg.List().GetItemCount();
        state.PauseTiming();
        dlg.DestroyWindow();
        PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
// Once a process: the open a surveyor waits for is the first, memory and glyphs cold
// (scripts/bench runs every round as a fresh process).
BENCHMARK(BM_OpenBrowserOnHundredThousandVertices)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScrollBrowserByAPage(benchmark::State& state)
{
    BenchHost* host = Host();
    if (!host) {
        state.SkipWithError("no scratch device root");
        return;
    }
    CDataFileRecordLookoverDlg dlg(*host);
    if (!dlg.Create(CDataFileRecordLookoverDlg::kTemplate)) {
        state.SkipWithError("dialog not made");
        return;
    }
    dlg.ShowWindow(SW_SHOW);
    PumpUntilIdle();
    CColorListCtrl& list = dlg.List();
    const int page = list.GetCountPerPage();
    int top = 0;
    for (auto _ : state) {
        // The next page down, as the scroll bar's page step shows it.
        top = (top + page) % (list.GetItemCount() - page);
        list.EnsureVisible(top + page - 1, FALSE);
        list.Invalidate();
        PumpUntilIdle();
    }
    state.counters["rows_per_page"] = page;
    dlg.DestroyWindow();
    PumpUntilIdle();
}
BENCHMARK(BM_ScrollBrowserByAPage)->Unit(benchmark::kMillisecond);

// Closing the browser with OK after one modify: the whole data file of 100,000 vertices is
// written again (safe rewrite), which the surveyor waits for.
void BM_CloseBrowserAfterAModify(benchmark::State& state)
{
    BenchHost* host = Host();
    if (!host) {
        state.SkipWithError("no scratch device root");
        return;
    }
    host->store.SetFilePath(L"\\Bench.sog");
    for (auto _ : state)
        if (!host->store.Save()) {
            state.SkipWithError("not written");
            return;
        }
}
BENCHMARK(BM_CloseBrowserAfterAModify)->Unit(benchmark::kMillisecond);
}  // namespace

