// The DXF reader on arbitrary bytes: reading, measuring and drawing must stay
// within bounds and in bounded time whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapview/dxf/DxfDrawing.h"
#include "mapview/view/GraphPar.h"
#include "platform/gdi/DC.h"
#include "platform/base/DeviceFs.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeStockObjects();
    FuzzMemoryBound bound(size);
    // The drawing notes its first draw in a diagnostic file: keep it in a root of our own.
    static const bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-dxf-XXXXXX";
        const char* dir = mkdtemp(pattern);
        return dir && SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
    static GraphPar* view = [] {
        auto* v = new GraphPar;
        v->SetClientRect(0, 0, 64, 64);
        v->SetScale(0.5);
        return v;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CDxfDrawing d;
    d.SetViewSettings(view);
    const bool read = d.ReadBytes(bytes, 0);
    // Read a block at a time, as from a file, it is the same drawing wherever the
    // blocks end.
    {
        CDxfDrawing blocks;
        const bool readInBlocks = blocks.ReadBytes(bytes, 0, 1 + (size ? data[size / 2] % 61 : 0));
        if (readInBlocks != read || blocks.Entities().size() != d.Entities().size() ||
            blocks.DamagedEntities() != d.DamagedEntities() || blocks.ProblemId() != d.ProblemId() ||
            blocks.Problem() != d.Problem() || blocks.PassedOver() != d.PassedOver())
            __builtin_trap();
    }
    double n0, n1, e0, e1;
    if (d.GetExtents(n0, n1, e0, e1)) view->SetStartCor(n0, e0, 0);
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(64, 64, 1, 32, nullptr);
    DC* dc = DcFromHandle(hdc);
    HGDIOBJ old = dc->SelectObject(bitmap);
    d.Draw(*dc);
    dc->SelectObject(old);
    DeleteDC(hdc);
    DeleteObject(bitmap);
    return 0;
}
