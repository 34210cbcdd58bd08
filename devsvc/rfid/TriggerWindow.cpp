/*
 * Runs a hidden window on a dedicated thread and passes the driver's trigger messages on to
 * registered listeners. Start() creates the list's mutex, launches Main and blocks until Main
 * reports a window or a failure. Procedure finds its object through a process-wide map keyed by
 * window handle, filled at WM_CREATE and emptied at WM_DESTROY. Add() and Remove() switch the
 * driver's notifications with the first and last listener, so Start() has to come before Add(): it
 * makes both the mutex and the window handle that Add() uses.
 */
#include "devsvc/rfid/TriggerWindow.h"

#include "devsvc/rfid/Driver.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Messages.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace OrvelVantrik::RFID {
namespace {

using namespace ovtsdk::rfid;

// The window objects by window handle, for the procedure.
struct Windows {
    std::mutex mutex;
    std::map<HWND, RfidTriggerWindow*> byHandle;
};
Windows& TheWindows()
{
    static auto* w = new Windows;  // windows may close during static destruction
    return *w;
}

// Null for a handle not in the map, as with messages that arrive before WM_CREATE or after
// WM_DESTROY; Procedure gives those to DefWindowProcW. The lock ends with this call, so listeners
// are not called under it.
RfidTriggerWindow* Find(HWND hwnd)
{
    Windows& w = TheWindows();
    std::lock_guard lock(w.mutex);
    auto it = w.byHandle.find(hwnd);
    return it == w.byHandle.end() ? nullptr : it->second;
}

}  // namespace

void RfidTriggerWindow::Start()
{
    if (!list_.EnsureMutex())
        throw std::runtime_error("Failed to create mutex.");
    char name[32];
    // Plain hex digits: an object at 0x1a2b30 gets the name "1a2b30". Even a 64-bit value needs 16
    // digits and a terminator, well within 32.
    std::snprintf(name, sizeof name, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    name_.assign(name, name + std::strlen(name));
    failed_ = false;
    error_ = 0;
    started_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD id = 0;
    thread_ = started_ ? CreateThread(nullptr, 0, &RfidTriggerWindow::Main, this, 0, &id) : 0;
    if (!thread_) {
        if (started_)
            CloseHandle(started_);
        started_ = 0;
        throw std::runtime_error("Failed to create scanner message thread.");
    }
    threadId_ = id;
    // The thread writes hwnd_, or failed_ and error_, before it sets the event, so this wait is
    // what lets the plain fields be read below without a lock.
    WaitForSingleObject(started_, INFINITE);
    CloseHandle(started_);
    started_ = 0;
    if (failed_) {
        // Main returns right after signalling a failure, so this join is short. Clearing thread_
        // makes a later Stop() return at once.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = 0;
        threadId_ = 0;
        if (error_ == ERROR_INVALID_PARAMETER || error_ == ERROR_CLASS_ALREADY_EXISTS)
            throw std::runtime_error("Duplicate/invalid window name.");
        throw std::runtime_error("The window could not be created.");
    }
}

DWORD RfidTriggerWindow::Main(void* p)
{
    auto* self = static_cast<RfidTriggerWindow*>(p);
    WNDCLASSW wc;
    wc.lpfnWndProc = &RfidTriggerWindow::Procedure;
    wc.lpszClassName = self->name_.c_str();
    HWND hwnd = 0;
    const bool registered = RegisterClassW(&wc) != 0;
    if (registered)
        hwnd = CreateWindowExW(0, self->name_.c_str(), self->name_.c_str(), WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, self);
    if (!hwnd) {
        // Read first, because UnregisterClassW below could overwrite the thread's last error,
        // which Start() uses to choose its message.
        self->error_ = GetLastError();
        self->failed_ = true;
        if (registered)
            UnregisterClassW(self->name_.c_str(), 0);
        SetEvent(self->started_);
        return 1;
    }
    self->hwnd_ = hwnd;
    SetEvent(self->started_);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    // The class goes with the window: a later reader at this address names its own.
    UnregisterClassW(self->name_.c_str(), 0);
    return 0;
}

LRESULT RfidTriggerWindow::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handled ahead of Find(), since the handle enters the map only here. The object pointer is
    // the last argument Main gave CreateWindowExW.
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        Windows& w = TheWindows();
        std::lock_guard lock(w.mutex);
        w.byHandle[hwnd] = static_cast<RfidTriggerWindow*>(create->lpCreateParams);
        return 0;
    }
    RfidTriggerWindow* self = Find(hwnd);
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: {
        StopTriggerNotifications(self->driver_);
        {
            Windows& w = TheWindows();
            std::lock_guard lock(w.mutex);
            w.byHandle.erase(hwnd);
        }
        PostQuitMessage(0);
        return 0;
    }
    case kTriggerFirst:
    case kTriggerSecond: {
        const uint32_t trigger = msg;
        self->list_.Deliver([&](TriggerEventListener& l) { l.TriggerEventCallback(trigger); }, [] { return true; });
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

bool RfidTriggerWindow::OnOwnThread() const { return threadId_.load() != 0 && GetCurrentThreadId() == threadId_.load(); }

// The posted WM_CLOSE falls through to DefWindowProcW, which destroys the window; WM_DESTROY then
// posts the quit message that ends Main's loop.
void RfidTriggerWindow::Stop()
{
    if (!thread_)
        return;
    if (const HWND w = hwnd_.load())
        PostMessageW(w, WM_CLOSE, 0, 0);
    // A thread waiting for its own end would hang. thread_ stays set, so a later call from another
    // thread still joins.
    if (OnOwnThread())
        return;  // the owner joins later
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = 0;
    threadId_ = 0;
    hwnd_ = 0;
}

void RfidTriggerWindow::Add(TriggerEventListener* l)
{
    ovtsdk::Win32MutexGuard lock(list_.Mutex());
    if (!list_.AddLocked(l))
        throw std::runtime_error("Listener already registered.");
    // A size of 1 after adding means this is the first listener. The driver is switched under the
    // same mutex, so a concurrent Remove() cannot slip between the count and the switch.
    if (list_.SizeLocked() == 1 && StartTriggerNotifications(driver_, Window(), kTriggerFirst, kTriggerSecond) != 0) {
        // Not kept: it would never hear anything, and could not register again.
        list_.RemoveLocked(l);
        throw std::runtime_error("Failed to enable trigger capturing.");
    }
}

void RfidTriggerWindow::Remove(TriggerEventListener* l)
{
    {
        ovtsdk::Win32MutexGuard lock(list_.Mutex());
        if (!list_.RemoveLocked(l))
            throw std::runtime_error("Receiver not registered.");
        if (list_.EmptyLocked())
            StopTriggerNotifications(driver_);
    }
    // Called once the block above has released the mutex, because a delivery in progress needs it
    // to finish.
    list_.AwaitCallbacks(l);
}

}  // namespace OrvelVantrik::RFID
