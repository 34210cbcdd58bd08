/*
 * Runs a window on a thread of its own and hands its messages to a caller's procedure. Start
 * creates the thread and waits until Main has made the window and run the start callback, so its
 * result tells whether both worked. Main then pumps messages until the window's destruction posts
 * the quit message. Stop posts WM_CLOSE and joins the thread, except when called on that thread.
 */
#include "platform/device/HiddenWindowThread.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"

namespace {

class HiddenWindow : public Window {
public:
    explicit HiddenWindow(HiddenWindowThread::Procedure& p) : procedure(p) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        bool handled = false;
        try {
            handled = procedure && procedure(m_hWnd, msg, wParam, lParam, &result);
        } catch (...) {
            // Nothing may leave a window procedure: the message counts as handled.
            handled = true;
        }
        // Runs even if the procedure handled the message, as the loop in Main needs the quit
        // message to end.
        if (msg == WM_DESTROY)
            PostQuitMessage(0);
        return handled ? result : Window::WindowProc(msg, wParam, lParam);
    }
    // A reference to the owner's procedure_, which must therefore outlive this window.
    HiddenWindowThread::Procedure& procedure;
};

} // namespace

HiddenWindowThread::~HiddenWindowThread() { Stop(); }

bool HiddenWindowThread::OnOwnThread() const { return threadId_.load() != 0 && GetCurrentThreadId() == threadId_.load(); }

bool HiddenWindowThread::Start(const std::wstring& windowName, Procedure procedure, std::function<bool(HWND)> onStart)
{
    // A thread that has ended but was not joined still blocks a new start; Stop has to run first.
    if (thread_)
        return false;
    procedure_ = std::move(procedure);
    onStart_ = std::move(onStart);
    name_ = windowName;
    started_ = false;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_)
        return false;
    DWORD id = 0;
    thread_ = CreateThread(nullptr, 0, &HiddenWindowThread::Main, this, 0, &id);
    if (!thread_) {
        CloseHandle(ready_);
        ready_ = 0;
        return false;
    }
    threadId_ = id;
    WaitForSingleObject(ready_, INFINITE);
    CloseHandle(ready_);
    ready_ = 0;
    // Main sets started_ before signalling the event, so its value is settled here. On failure the
    // thread is about to end and is joined, which leaves the object ready for another Start.
    if (!started_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = 0;
        threadId_ = 0;
        return false;
    }
    return true;
}

DWORD HiddenWindowThread::Main(void* p)
{
    auto* self = static_cast<HiddenWindowThread*>(p);
    HiddenWindow window(self->procedure_);
    const RECT none{0, 0, 0, 0};
    bool ok = window.CreateWindowObject(L"HiddenWindowThread", self->name_.c_str(), WS_POPUP, 0, none, 0, 0) != FALSE;
    if (ok && self->onStart_) {
        try {
            ok = self->onStart_(window.GetSafeHwnd());
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        // The callback can fail with the window already made, so it is destroyed before the
        // waiting starter is released.
        if (window.GetSafeHwnd())
            DestroyWindow(window.GetSafeHwnd());
        SetEvent(self->ready_);
        return 1;
    }
    self->hwnd_ = window.GetSafeHwnd();
    self->started_ = true;
    SetEvent(self->ready_);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0) > 0)
        DispatchMessageW(&msg);
    // The loop can also end on a quit message posted while the window still exists.
    if (window.GetSafeHwnd())
        DestroyWindow(window.GetSafeHwnd());
    return 0;
}

// Requests the close without waiting; Stop is still needed to join the thread.
void HiddenWindowThread::Ask()
{
    if (const HWND w = hwnd_.load())
        PostMessageW(w, WM_CLOSE, 0, 0);
}

void HiddenWindowThread::Stop()
{
    if (!thread_)
        return;
    const HWND w = hwnd_.load();
    if (w)
        PostMessageW(w, WM_CLOSE, 0, 0);
    // A thread waiting for its own end would hang forever, so the handle is kept for a later Stop
    // from another thread.
    if (OnOwnThread())
        return;  // the owner joins later
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = 0;
    threadId_ = 0;
    hwnd_ = 0;
}
