// A map-like frame on the 480 x 640 screen: 10,000 lines, 1,000 polygons and
// 1,000 strings, the load a map redraw must carry within 16 ms.
#include "platform/gdi/DC.h"
#include "platform/gdi/Display.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program is counted, so a frame can report how many it made.
// (GCC sees malloc inside the replaced operator new and free inside delete and warns.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> gAllocations{0};
}
void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Scene {
    std::vector<POINT> lineEnds;      // pairs
    std::vector<std::vector<POINT>> polygons;
    std::vector<std::wstring> labels;
    std::vector<POINT> labelAt;
};

Scene MakeScene()
{
    Scene s;
    uint32_t seed = 2024;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<LONG>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 10000; ++i) {
        // Mostly short segments, like the edges of map features, some crossing the screen.
        const POINT a{next(520) - 20, next(680) - 20};
        const int reach = i % 10 == 0 ? 600 : 60;
        s.lineEnds.push_back(a);
        s.lineEnds.push_back(POINT{a.x + next(2 * reach) - reach, a.y + next(2 * reach) - reach});
    }
    for (int i = 0; i < 1000; ++i) {
        const POINT c{next(480), next(640)};
        std::vector<POINT> p;
        const int n = 5 + next(8);
        for (int k = 0; k < n; ++k)
            p.push_back(POINT{c.x + next(60) - 30, c.y + next(60) - 30});
        s.polygons.push_back(std::move(p));
    }
    for (int i = 0; i < 1000; ++i) {
        s.labels.push_back(L"P" + std::to_wstring(i) + (i % 3 ? L" 控制点" : L" Station"));
        s.labelAt.push_back(POINT{next(460), next(630)});
    }
    return s;
}

void BM_MapFrame(benchmark::State& state)
{
    const Scene scene = MakeScene();
    auto screen = std::make_shared<Surface>(kScreenWidth, kScreenHeight);
    HDC h = CreateSurfaceDC(screen, POINT{0, 0}, RECT{0, 0, kScreenWidth, kScreenHeight});
    DC& dc = *DcFromHandle(h);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HPEN wide = CreatePen(PS_SOLID, 2, RGB(160, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(200, 230, 200));
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    dc.SelectObject(brush);
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    const RECT all{0, 0, kScreenWidth, kScreenHeight};
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        dc.SelectObject(pen);
        for (size_t i = 0; i < scene.lineEnds.size(); i += 2) {
            if (i % 100 == 0)
                dc.SelectObject(i % 200 == 0 ? wide : pen);
            dc.MoveToEx(scene.lineEnds[i].x, scene.lineEnds[i].y);
            dc.LineTo(scene.lineEnds[i + 1].x, scene.lineEnds[i + 1].y);
        }
        dc.SelectObject(pen);
        for (const auto& p : scene.polygons)
            dc.Polygon(p.data(), static_cast<int>(p.size()));
        for (size_t i = 0; i < scene.labels.size(); ++i)
            dc.TextOut(scene.labelAt[i].x, scene.labelAt[i].y, scene.labels[i].c_str(),
                       static_cast<int>(scene.labels[i].size()));
        benchmark::DoNotOptimize(screen->Data());
        allocations = gAllocations.load() - before;
    }
    // Allocations of the last frame: the first one grows scratch buffers and glyph caches, later ones none.
    state.counters["allocs_per_frame"] = static_cast<double>(allocations);
    dc.SelectObject(GetStockObject(BLACK_PEN));
    dc.SelectObject(GetStockObject(WHITE_BRUSH));
    dc.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(pen);
    DeleteObject(wide);
    DeleteObject(brush);
    DeleteObject(font);
    DeleteDC(h);
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);

// The same lines in XOR mode (rubber bands, position marks): each pixel once.
void BM_XorLines(benchmark::State& state)
{
    const Scene scene = MakeScene();
    auto screen = std::make_shared<Surface>(kScreenWidth, kScreenHeight);
    HDC h = CreateSurfaceDC(screen, POINT{0, 0}, RECT{0, 0, kScreenWidth, kScreenHeight});
    DC& dc = *DcFromHandle(h);
    dc.SetROP2(R2_NOTXORPEN);
    for (auto _ : state) {
        for (size_t i = 0; i < scene.lineEnds.size(); i += 2) {
            dc.MoveToEx(scene.lineEnds[i].x, scene.lineEnds[i].y);
            dc.LineTo(scene.lineEnds[i + 1].x, scene.lineEnds[i + 1].y);
        }
        benchmark::DoNotOptimize(screen->Data());
    }
    DeleteDC(h);
}
BENCHMARK(BM_XorLines)->Unit(benchmark::kMillisecond);

// Lines reaching a billion pixels beyond the screen cost no more than visible ones.
void BM_FarLines(benchmark::State& state)
{
    auto screen = std::make_shared<Surface>(kScreenWidth, kScreenHeight);
    HDC h = CreateSurfaceDC(screen, POINT{0, 0}, RECT{0, 0, kScreenWidth, kScreenHeight});
    DC& dc = *DcFromHandle(h);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            dc.MoveToEx(-1000000000 + i, -999999000);
            dc.LineTo(1000000000, 1000000000 - i * 7);
        }
        benchmark::DoNotOptimize(screen->Data());
    }
    DeleteDC(h);
}
BENCHMARK(BM_FarLines)->Unit(benchmark::kMillisecond);

} // namespace
