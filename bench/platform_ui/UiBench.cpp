// Costs a person feels: repainting a long list, and opening a dialog (building
// its controls and painting it).
#include "platform/base/DeviceFs.h"
#include "bench/ScratchFolder.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void UseScratchRoot()
{
    // The static's initializer runs on the first call only, so both benchmarks can call this and
    // share one folder.
    static bool done = [] {
        const std::string dir = MakeScratchFolder("pelagor_ui_bench_");
        return !dir.empty() && SetDeviceRoot(dir);
    }();
    (void)done;
}

void BM_ListViewRepaint(benchmark::State& state)
{
    UseScratchRoot();
    CWnd host;
    host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0);
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{0, 0, 480, 538}, &host, 1);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    for (int c = 0; c < 4; ++c)
        list.InsertColumn(c, L"Column " + std::to_wstring(c), LVCFMT_LEFT, 110);
    // InsertItem fills column 0 and returns the row that the other three texts go to; row 2,
    // column 3 reads 3000017.123.
    for (int i = 0; i < state.range(0); ++i) {
        const int row = list.InsertItem(i, L"P" + std::to_wstring(i));
        for (int c = 1; c < 4; ++c)
            list.SetItemText(row, c, std::to_wstring(3000000 + i * 7 + c) + L".123");
    }
    // Messages left from building the list are handled here, outside the timed loop.
    PumpUntilIdle();
    int top = 0;
    for (auto _ : state) {
        // 17 shares no factor with 100 or 10000, so every row comes up once before any repeats;
        // with 100 rows the targets run 17, 34, 51, 68, 85, 2.
        top = (top + 17) % static_cast<int>(state.range(0));
        list.EnsureVisible(top, FALSE);
        // A target already in view need not scroll, so the repaint is asked for explicitly.
        list.Invalidate();
        PumpUntilIdle();
    }
}
BENCHMARK(BM_ListViewRepaint)->Arg(100)->Arg(10000);

void BM_OpenDialog(benchmark::State& state)
{
    UseScratchRoot();
    std::vector<DialogItemData> items;
    std::vector<std::wstring> texts;
    // The items keep c_str() pointers into these strings. Growing the vector would move the
    // strings and leave those pointers dangling, so room is reserved first; 20 of the 40 places
    // are used.
    texts.reserve(40);
    for (int i = 0; i < 20; ++i) {
        texts.push_back(L"Label " + std::to_wstring(i));
        items.push_back(DialogItemData{L"STATIC", -1, WS_CHILD | WS_VISIBLE, 0, 4, static_cast<short>(4 + i * 10), 60, 9,
                                       texts.back().c_str(), nullptr, 0});
        items.push_back(DialogItemData{L"EDIT", 1000 + i, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 70,
                                       static_cast<short>(4 + i * 10), 100, 9, L"12.345", nullptr, 0});
    }
    items.push_back(DialogItemData{L"BUTTON", 1, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 180, 200, 50, 14, L"OK",
                                   nullptr, 0});
    // Points into the items vector, so nothing may be added to it from here on.
    const DialogTemplateData data{WS_POPUP | WS_CAPTION, 0, 0, 238, 222, L"Settings", items.data(),
                                  static_cast<UINT>(items.size())};
    for (auto _ : state) {
        CDialog dialog;
        dialog.SetTemplate(&data);
        dialog.Create(0, nullptr);
        dialog.ShowWindow(SW_SHOW);
        PumpUntilIdle();
        dialog.DestroyWindow();
        // Handles what the destruction queued before the dialog object ends with this pass;
        // teardown is therefore part of the measured time.
        PumpUntilIdle();
    }
}
BENCHMARK(BM_OpenDialog);

} // namespace
