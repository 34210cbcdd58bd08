// Round trips of the message core: the serial reader's cross-thread send to the
// UI thread, the same-thread send, and post plus dispatch.
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr UINT UM_DATA = WM_USER + 0x378;

class Sink : public Window {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_DATA) {
            handled++;
            return static_cast<LRESULT>(wParam) + 1;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }
    size_t handled = 0;
};

// The sending thread is the benchmark thread; a platform thread owns the window
// and runs an ordinary message loop, as the UI thread does.
void BM_CrossThreadSendMessage(benchmark::State& state)
{
    PlatformClock::UseRealClock();
    struct Shared {
        HWND hwnd = 0;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } shared;
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            Sink sink;
            RECT r{0, 0, 10, 10};
            sink.CreateWindowObject(L"Sink", L"", WS_POPUP, 0, r, 0, 0);
            s->hwnd = sink.GetSafeHwnd();
            SetEvent(s->ready);
            return static_cast<DWORD>(RunMessageLoop());
        },
        &shared, 0, nullptr);
    WaitForSingleObject(shared.ready, INFINITE);
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessageW(shared.hwnd, UM_DATA, i, 0);
        benchmark::DoNotOptimize(r);
        i++;
    }
    PostMessageW(shared.hwnd, WM_CLOSE, 0, 0);
    DWORD ownerId = GetThreadId(owner);
    PostThreadMessageW(ownerId, WM_QUIT, 0, 0);
    // WM_CLOSE destroys the window; the loop then needs its quit.
    while (WaitForSingleObject(owner, 10) == WAIT_TIMEOUT)
        PostThreadMessageW(ownerId, WM_NULL, 0, 0);
    CloseHandle(owner);
    CloseHandle(shared.ready);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossThreadSendMessage)->UseRealTime();

void BM_SameThreadSendMessage(benchmark::State& state)
{
    Sink sink;
    RECT r{0, 0, 10, 10};
    sink.CreateWindowObject(L"Sink", L"", WS_POPUP, 0, r, 0, 0);
    HWND h = sink.GetSafeHwnd();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageW(h, UM_DATA, 1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameThreadSendMessage);

void BM_PostAndDispatch(benchmark::State& state)
{
    Sink sink;
    RECT r{0, 0, 10, 10};
    sink.CreateWindowObject(L"Sink", L"", WS_POPUP, 0, r, 0, 0);
    HWND h = sink.GetSafeHwnd();
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int k = 0; k < batch; k++)
            PostMessageW(h, UM_DATA, static_cast<WPARAM>(k), 0);
        benchmark::DoNotOptimize(PumpUntilIdle());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(100);

} // namespace
