/*
 * Sorts a thread's messages before dispatch: keys go to an open pop-up menu first, and any other
 * message with a window is offered to that window and then to its parents, until one handles it.
 */
#include "platform/ui/UiThread.h"

#include "platform/core/MessageQueue.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Wnd.h"

namespace {

// While a pop-up menu is open it takes the keys, whichever window has the focus.
bool GiveKeyToOpenMenu(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR)
        return false;
    CWnd* menu = OpenPopupMenuWindow();
    if (!menu)
        return false;
    // Releases and characters are swallowed, so the focused window does not act on a key meant for
    // the menu.
    if (msg.message == WM_KEYDOWN)
        menu->SendMessage(WM_KEYDOWN, msg.wParam, msg.lParam);
    return true;
}

}  // namespace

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
    SetThreadMessageFilter([](MSG& msg) { return GiveKeyToOpenMenu(msg) || (msg.hwnd != 0 && PreTranslateChain(msg)); });
}
