// Costs a person feels at the program's frame: a start on an existing project
// (frame, rows, project and parameter set) and a section change from the main
// menu (view switch, sub-menu bar set-up and repaint).
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"
#include "platform/base/MessageBox.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/View.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/PelagorApp.h"
#include "shell/app/ViewTable.h"

#include <benchmark/benchmark.h>

namespace {
class BenchView : public CView {};

void UseScratchRoot()
{
    static bool done = [] {
        const std::string dir = MakeScratchFolder("pelagor_app_bench_");
        if (dir.empty() || !SetDeviceRoot(dir))
            return false;
        RegisterBuiltInResources();
        static CRuntimeClass classes[] = {MakeRuntimeClass<BenchView>(FindViewEntry(41)->className),
                                          MakeRuntimeClass<BenchView>(FindViewEntry(61)->className)};
        for (const auto& c : classes)
            RegisterRuntimeClass(c);
        // The first start makes the default project and asks one question.
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        CPelagorApp first;
        return first.InitInstance();
    }();
    (void)done;
}

void BM_StartOnExistingProject(benchmark::State& state)
{
    UseScratchRoot();
    for (auto _ : state) {
        CPelagorApp app;
        benchmark::DoNotOptimize(app.InitInstance());
        PumpUntilIdle();
        app.ExitInstance();
    }
}
BENCHMARK(BM_StartOnExistingProject)->Unit(benchmark::kMillisecond);

void BM_SectionChange(benchmark::State& state)
{
    UseScratchRoot();
    CPelagorApp app;
    app.InitInstance();
    CMainFrame& frame = *app.MainFrame();
    bool tool = false;
    for (auto _ : state) {
        tool = !tool;
        frame.SendMessage(WM_COMMAND, tool ? ID_MAIN_TOOL : ID_MAIN_STATUS, 0);
        PumpUntilIdle();
    }
}
BENCHMARK(BM_SectionChange)->Unit(benchmark::kMicrosecond);
}  // namespace
