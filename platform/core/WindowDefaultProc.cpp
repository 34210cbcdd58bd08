// The default window procedure: what a window does with a message its own
// procedure leaves alone.
#include "platform/core/Window.h"

#include "platform/core/WindowInternal.h"

#include <algorithm>

using namespace window_detail;

// Supplies the fallback behaviour for closing, text and painting. Both Window members forward here
// with the window's own handle, and a ProcWindow without a procedure ends here too. Text is kept
// in m_text and touched under the core lock; other messages get 0.
LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(m_hWnd, msg, wParam, lParam); }

LRESULT Window::Default(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(m_hWnd, msg, wParam, lParam); }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT: {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->m_text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        return TRUE;
    }
    case WM_GETTEXT: {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        if (!w || !out || wParam == 0)
            return 0;
        // wParam counts the terminator as well: with the text "Hello" and wParam 4, three
        // characters and a null are written and 3 is returned.
        size_t n = std::min<size_t>(w->m_text.size(), wParam - 1);
        std::copy_n(w->m_text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->m_text.size()) : 0;
    }
    case WM_PAINT:
        // Drops the paint request, which would otherwise stay pending for a window that does not
        // paint itself.
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return 0;
    }
}
