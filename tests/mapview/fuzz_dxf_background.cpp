// A DXF file on arbitrary bytes, loaded as the map loads a background: by its path,
// with the Read File window pumping messages while it reads, then fitted and drawn.
// Whatever the file holds, every entity kept reports a finite extent, the message
// names the file whenever something is wrong, and nothing outlives the load.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapview/engine/Graph.h"
#include "mapview/view/GraphPar.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Wnd.h"
#include "resources/BuiltInResources.h"
#include "tests/FuzzDevice.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeStockObjects();
    static GraphPar* par = [] {
        RegisterBuiltInResources();  // the messages name the file
        auto* p = new GraphPar;
        p->SetClientRect(0, 0, 96, 64);
        return p;
    }();
    FuzzMemoryBound bound(size);
    WriteFuzzInput(L"\\Maps\\f.dxf", data, size);
    CGraph graph;
    graph.SetGraphPar(par);
    BackgroundFileList list;
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\f.dxf", 8, L"f", L"", L""});
    graph.SetDxfFileList(&list);
    for (const std::wstring& problem : graph.TakeBackgroundProblems())
        if (problem.find(L"f.dxf") == std::wstring::npos) __builtin_trap();
    const CBackgroundList& drawings = graph.DxfBackgrounds();
    if (drawings.GetCount() > 1) __builtin_trap();
    double n0 = 0, e0 = 0, n1 = 0, e1 = 0;
    if (graph.GetBackgroundExtent(n0, e0, n1, e1)) {
        if (!std::isfinite(n0) || !std::isfinite(n1) || !std::isfinite(e0) || !std::isfinite(e1) || n0 > n1 || e0 > e1)
            __builtin_trap();
        graph.ZoomToRect(n0, e0, n1, e1);
    }
    graph.Render();
    PumpUntilIdle();
    for (HWND h : TopLevelWindows()) ::DestroyWindow(h);
    PumpUntilIdle();
    return 0;
}
