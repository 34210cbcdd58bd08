// Load and save of a large data file, and the cost of appending one point to
// files of growing size (it must not grow with the file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "datastore/DataFileStore.h"
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"

namespace {
const std::wstring kSog = L"\\bench.sog";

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

// A file of `vertices` vertices in lines of 100 vertices each.
void WriteFile(int vertices) {
    CDataFileStore store;
    store.SetFilePath(kSog);
    FeatureAttributes a;
    a.form = kFormLine;
    for (int i = 0; i < vertices; ++i) {
        if (i % 100 == 0) {
            a.name = L"L" + std::to_wstring(i / 100);
            store.CreateFeature(a, nullptr);
        }
        store.CurrentFeature()->vertices.push_back(Vertex(i % 100));
    }
    if (!store.Save()) std::abort();
}

void BM_Load100k(benchmark::State& state) {
    EnsureRoot();
    WriteFile(100000);
    for (auto _ : state) {
        CDataFileStore store;
        benchmark::DoNotOptimize(store.Load(kSog, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond);

void BM_Save100k(benchmark::State& state) {
    EnsureRoot();
    WriteFile(100000);
    CDataFileStore store;
    store.Load(kSog, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(store.Save());
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Save100k)->Unit(benchmark::kMillisecond);

void BM_AppendOnePoint(benchmark::State& state) {
    EnsureRoot();
    WriteFile(static_cast<int>(state.range(0)));
    CDataFileStore store;
    store.Load(kSog, nullptr);
    store.SetBackupPath(L"\\bench.bak");
    FeatureAttributes a;
    a.name = L"P";
    store.CreateFeature(a, nullptr);
    for (auto _ : state) {
        store.epochBuffer.AddEpoch(Vertex(0), false);
        benchmark::DoNotOptimize(store.AppendCurrentFeature(true));
    }
}
BENCHMARK(BM_AppendOnePoint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
