// A hidden window on a thread of its own, the way device drivers reach a library:
// the driver posts messages to the window, and the procedure runs on that thread.
// Stop posts WM_CLOSE and joins the thread; called on the thread itself (from the
// procedure) it only asks and the owner joins later, so the object must never be
// destroyed on its own thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <functional>
#include <string>

class HiddenWindowThread {
public:
    // Gets every message; return true with *result set when handled, false for the default.
    using Procedure = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;

    HiddenWindowThread() = default;
    ~HiddenWindowThread();
    HiddenWindowThread(const HiddenWindowThread&) = delete;
    HiddenWindowThread& operator=(const HiddenWindowThread&) = delete;

    // Starts the thread and waits until its window exists. 'onStart' runs on the new
    // thread right after the window is made (register it with a driver there); when it
    // returns false the window is destroyed, the thread ends and Start returns false.
    bool Start(const std::wstring& windowName, Procedure procedure, std::function<bool(HWND)> onStart = {});
    void Stop();
    // Asks the thread to end and returns at once; Stop still joins it.
    void Ask();
    bool Running() const { return thread_ != 0; }
    HWND Window() const { return hwnd_.load(); }
    DWORD ThreadId() const { return threadId_.load(); }
    bool OnOwnThread() const;

private:
    static DWORD Main(void* self);
    Procedure procedure_;
    std::function<bool(HWND)> onStart_;
    std::wstring name_;
    HANDLE thread_ = 0;
    HANDLE ready_ = 0;
    bool started_ = false;
    std::atomic<HWND> hwnd_{0};
    std::atomic<DWORD> threadId_{0};
};
