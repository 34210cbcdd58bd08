// Shared helpers for the message core tests.
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Timers.h"
#include "platform/core/Window.h"
#include "tests/Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A window that records what it handles and lets a test supply the handler.
class ProbeWindow : public Window {
public:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
    std::vector<MSG> seen;
    std::vector<DWORD> threads;

    HWND Create(HWND parent = 0, DWORD style = WS_VISIBLE, UINT id = 0)
    {
        RECT r{0, 0, 100, 50};
        if (parent)
            style |= WS_CHILD;
        EXPECT_TRUE(CreateWindowObject(L"Probe", L"", style, 0, r, parent, id));
        return GetSafeHwnd();
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg >= WM_USER || msg == WM_TIMER || msg == WM_PAINT || msg == WM_SETTINGCHANGE) {
            MSG m;
            m.hwnd = m_hWnd;
            m.message = msg;
            m.wParam = wParam;
            m.lParam = lParam;
            m.time = GetTickCount();
            seen.push_back(m);
            threads.push_back(GetCurrentThreadId());
        }
        if (onMessage)
            return onMessage(msg, wParam, lParam);
        return Window::WindowProc(msg, wParam, lParam);
    }

    std::vector<UINT> Messages() const
    {
        std::vector<UINT> out;
        for (auto& m : seen)
            out.push_back(m.message);
        return out;
    }
};

// Every test runs on the manual clock, in a fixed zone, with an empty queue.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformClock::UseFixedTimeZone(480);
        PlatformClock::UseManualClock(1'700'000'000'000);
        PlatformClock::SetLocalTimeOffsetMs(0);
        PumpUntilIdle();
    }
    void TearDown() override
    {
        PumpUntilIdle();
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        }
    }
};

// Runs a lambda on a new platform thread.
inline HANDLE StartThread(std::function<DWORD()>* body, DWORD flags = 0)
{
    return CreateThread(
        nullptr, 0, [](void* p) -> DWORD { return (*static_cast<std::function<DWORD()>*>(p))(); }, body, flags,
        nullptr);
}
