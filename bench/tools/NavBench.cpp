// One fix of a long stakeout walk as the navigation page handles it when the view
// does not move: follow check, position arrow, direction line, arrival test, track
// point (thinned past 300) and the guidance texts, on a 480 x 488 picture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tools/nav/NavEngine.h"

namespace {

void BM_NavigationEpoch(benchmark::State& state)
{
    GraphPar par;
    par.SetClientRect(0, 0, 480, 488);
    par.SetScale(0.5);
    par.SetStartCor(3380000 - 122, 500000 - 120, 0);
    CNavEngine nav;
    nav.Graph().SetGraphPar(&par);
    nav.m_playAlarm = [] {};
    StakeTarget target;
    target.name = L"S1";
    target.north = 3380000;
    target.east = 500000;
    nav.SetTarget(target);
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(480, 488, 1, 32, nullptr);
    DC& dc = *DcFromHandle(memory);
    HGDIOBJ old = dc.SelectObject(bitmap);
    SolutionRecord fix;
    fix.valid = 1;
    fix.solutionType = 5;
    fix.localYear = 2026;
    int k = 0;
    for (auto _ : state) {
        // A slow circle of 60 m around the target, one fix a second.
        const double a = k * 0.01;
        fix.north = 3380000 + 60 * std::cos(a);
        fix.east = 500000 + 60 * std::sin(a);
        fix.localHour = 8 + k / 3600 % 12;
        fix.localMinute = k / 60 % 60;
        fix.localSecond = k % 60;
        const GraphPoint p{fix.north, fix.east, 0};
        bool redraw = false;
        nav.AutoPan(p, redraw);
        nav.DrawPositionArrow(dc, p);
        nav.DrawEpoch(dc, p);
        nav.UpdateGuidance(fix);
        benchmark::DoNotOptimize(nav.GetInfoText(kNavTimeLeft));
        ++k;
    }
    state.counters["track"] = static_cast<double>(nav.Track().size());
    dc.SelectObject(old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}
BENCHMARK(BM_NavigationEpoch);

}  // namespace
