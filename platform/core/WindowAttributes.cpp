// A window's class name, long values and text.
#include "platform/core/Window.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/WindowInternal.h"

#include <algorithm>

using namespace window_detail;

int GetClassNameW(HWND hwnd, LPWSTR buffer, int count)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !buffer || count <= 0)
        return 0;
    // The count includes the terminator: a six-letter name with count 4 copies three letters, adds
    // the zero and returns 3.
    size_t n = std::min<size_t>(w->m_className.size(), size_t(count) - 1);
    std::copy_n(w->m_className.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

LONG GetWindowLongW(HWND hwnd, int index)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    // A stored value can also be 0, so the result alone does not show a failure.
    if (!w)
        return 0;
    switch (index) {
    case GWL_USERDATA: return w->m_userData;
    case GWL_STYLE: return static_cast<LONG>(w->m_style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->m_exStyle);
    case GWL_ID: return static_cast<LONG>(w->m_id);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Swaps the stored value and returns the old one. It only changes the field: no message is sent
// and no repaint is requested.
LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    LONG old;
    switch (index) {
    case GWL_USERDATA: old = w->m_userData; w->m_userData = value; break;
    case GWL_STYLE: old = static_cast<LONG>(w->m_style); w->m_style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = static_cast<LONG>(w->m_exStyle); w->m_exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: old = static_cast<LONG>(w->m_id); w->m_id = static_cast<UINT>(value); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    // Clears the last error so that a caller can tell an old value of 0 from a failure.
    SetLastError(ERROR_SUCCESS);
    return old;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count)
{
    if (!buffer || count <= 0)
        return 0;
    // Leaves an empty string in the buffer should the window not answer the message.
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Asks for the length and then the text in two separate sends, so the text may change in between;
// the second count decides the result.
std::wstring GetWindowTextString(HWND hwnd)
{
    int n = GetWindowTextLengthW(hwnd);
    // One extra place for the terminator: a length of 5 gives a buffer of 6 and a count of 6.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(hwnd, s.data(), n + 1);
    // Cuts off the terminator and unused places; a negative count becomes an empty string.
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}
