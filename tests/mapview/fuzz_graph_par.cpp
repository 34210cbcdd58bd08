// The map's view-settings file on arbitrary bytes: whatever it holds, the loaded view
// stays usable (a scale the transform can use, finite corners) and converts points
// without overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "mapview/view/GraphPar.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput(L"\\GraphPar", data, size);
    GraphPar view;
    view.SetFilePath(L"\\GraphPar");
    view.Load();
    if (!GraphPar::UsableScale(view.GetScale())) std::abort();
    const GraphPoint s = view.GetStartCor(), r = view.GetRotateCor();
    if (!std::isfinite(s.dCoorx) || !std::isfinite(s.dCoory) || !std::isfinite(r.dCoorx) ||
        !std::isfinite(view.GetRotateAngle()))
        std::abort();
    view.SetClientRect(0, 0, 480, 538);
    int x = 0, y = 0;
    view.WorldToScreen(3000000, 500000, x, y);
    double n = 0, e = 0;
    view.ScreenToWorld(x, y, n, e);
    return 0;
}
