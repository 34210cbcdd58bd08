// Opening a folder of 10,000 files in the file dialog's tree: listing,
// pattern test, sorting and one tree item per file. The dialog must show such
// a folder in under half a second.
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"
#include "shell/filedlg/FileDlg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
constexpr int kFiles = 10000;

bool MakeBigFolder()
{
    static bool done = [] {
        const std::string root = MakeScratchFolder("pelagor_filedlg_bench_");
        if (root.empty() || !SetDeviceRoot(root))
            return false;
        RegisterBuiltInResources();
        const std::string folder = root + "/Big";
        std::filesystem::create_directories(folder);
        char name[32];
        for (int i = 0; i < kFiles; ++i) {
            // Names out of order and in mixed case, so the sort has work to do.
            std::snprintf(name, sizeof name, "/%c%05d.dat", i % 2 ? 'p' : 'P', (i * 7919) % kFiles);
            std::ofstream(folder + name) << "x";
        }
        return true;
    }();
    return done;
}

void BM_OpenFolderOfTenThousandFiles(benchmark::State& state)
{
    if (!MakeBigFolder()) {
        state.SkipWithError("no scratch device root");
        return;
    }
    CFileDlg dlg;
    dlg.AddFilter(L"*.dat");
    if (!dlg.Create(CFileDlg::kTemplate)) {
        state.SkipWithError("dialog not made");
        return;
    }
    PumpUntilIdle();
    for (auto _ : state) {
        // Every opening reads the folder again.
        benchmark::DoNotOptimize(dlg.Tree().ExpandToPath(L"\\Big"));
    }
    state.counters["items"] = static_cast<double>(dlg.Tree().GetCount());
    dlg.DestroyWindow();
}
BENCHMARK(BM_OpenFolderOfTenThousandFiles)->Unit(benchmark::kMillisecond);
} // namespace
