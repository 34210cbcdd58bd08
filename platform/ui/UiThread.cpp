#include "platform/ui/UiThread.h"

#include "platform/core/MessageQueue.h"
#include "platform/ui/Wnd.h"

bool PreTranslateChain(MSG& msg)
{
    for (HWND h = msg.hwnd; h; h = ::GetParent(h)) {
        CWnd* w = CWnd::FromHandle(h);
        if (w && ::GetWindowThreadProcessId(h, nullptr) == ::GetWindowThreadProcessId(msg.hwnd, nullptr) &&
            w->PreTranslateMessage(&msg))
            return true;
    }
    return false;
}

void EnsureUiThread()
{
    thread_local bool installed = false;
    if (installed)
        return;
    installed = true;
    SetThreadMessageFilter([](MSG& msg) { return msg.hwnd != 0 && PreTranslateChain(msg); });
}
