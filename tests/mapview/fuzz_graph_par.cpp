// The map's view-settings file on arbitrary bytes: whatever it holds, the loaded view
// stays usable (a scale the transform can use, finite corners) and converts points
// without overflow; its first save gives back the same view and keeps every row the
// reader did not take, byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mapview/view/GraphPar.h"
#include "platform/base/Format.h"
#include "shell/helpers/ValueRange.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

namespace {
// The view as its file holds it: numbers at their written precision.
std::wstring AsWritten(const GraphPar& v)
{
    const GraphPoint s = v.GetStartCor(), r = v.GetRotateCor();
    return FormatW(L"%.10f %.10f %.10f %d %.10f %d %.10f %.10f %.10f %.10f %d", s.dCoorx, s.dCoory, s.dCoorh,
                   v.GetAutoCenter(), v.GetScale(), v.GetRotateUse(), r.dCoorx, r.dCoory, r.dCoorh,
                   v.GetRotateAngle(), static_cast<int>(v.GetBackColor()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    WriteFuzzInput(L"\\GraphPar", data, size);
    GraphPar view;
    view.SetFilePath(L"\\GraphPar");
    view.Load();
    if (!GraphPar::UsableScale(view.GetScale())) std::abort();
    const GraphPoint s = view.GetStartCor(), r = view.GetRotateCor();
    if (!std::isfinite(s.dCoorx) || !std::isfinite(s.dCoory) || !std::isfinite(r.dCoorx) ||
        !std::isfinite(view.GetRotateAngle()))
        std::abort();

    if (!view.Save()) std::abort();
    std::string saved;
    if (!ReadWholeFile(L"\\GraphPar", saved)) std::abort();
    using roundtrip::Kind;
    // A number outside what the entries take for its kind is no value of the
    // view: its row must come back as it was.
    static const ValueRange north = RangeOf(Quantity::kGridCoordinate), height = RangeOf(Quantity::kHeight),
                            angle = RangeOf(Quantity::kAngle),
                            scale{GraphPar::kMinScale, RangeOf(Quantity::kDistance).high};
    static const std::vector<roundtrip::Key> keys = {
        {L"GraphPar.StartCor.dCoorx", Kind::Double, north}, {L"GraphPar.StartCor.dCoory", Kind::Double, north},
        {L"GraphPar.StartCor.dCoorh", Kind::Double, height}, {L"GraphPar.bAutoCenter", Kind::Int},
        {L"GraphPar.dScale", Kind::Double, scale},           {L"GraphPar.bRotateUse", Kind::Int},
        {L"GraphPar.RotateCor.dCoorx", Kind::Double, north}, {L"GraphPar.RotateCor.dCoory", Kind::Double, north},
        {L"GraphPar.RotateCor.dCoorh", Kind::Double, height}, {L"GraphPar.dRotateAngle", Kind::Double, angle},
        {L"GraphPar.clrBackGround", Kind::Int}};
    std::string why;
    if (!roundtrip::SettingsKept(std::string_view(reinterpret_cast<const char*>(data), size), saved, keys, &why,
                                 false)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    GraphPar again;
    again.SetFilePath(L"\\GraphPar");
    if (!again.Load() || AsWritten(again) != AsWritten(view)) std::abort();

    view.SetClientRect(0, 0, 480, 538);
    int x = 0, y = 0;
    view.WorldToScreen(3000000, 500000, x, y);
    double n = 0, e = 0;
    view.ScreenToWorld(x, y, n, e);
    return 0;
}
