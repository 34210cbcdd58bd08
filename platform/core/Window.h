// Windows as C++ objects. A window lives in the handle table under a 32-bit HWND,
// belongs to the thread that created it, and gets its messages through the
// virtual WindowProc on that thread only. Frames, dialogs and controls derive
// from Window; this layer keeps only plain state (no drawing).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Messages.h"

#include <memory>
#include <string>
#include <vector>

namespace core_detail {
struct ThreadState;
}

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWL_ID = -12;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HWND hwndParent = 0;
    UINT id = 0;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    uint32_t hInstance = 0;
    uint32_t hIcon = 0;
    uint32_t hCursor = 0;
    uint32_t hbrBackground = 0;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Gives the object a handle on the calling thread and sends WM_CREATE (lParam:
    // CREATESTRUCTW*). A handler returning -1 destroys the window and fails.
    // The rectangle is in the parent's client coordinates (screen for top level).
    BOOL CreateWindowObject(LPCWSTR className, LPCWSTR text, DWORD style, DWORD exStyle, const RECT& rect,
                            HWND parent, UINT id, void* createParams = nullptr);

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object of a live window; for use on the window's own thread.
    static Window* FromHandle(HWND h);

    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs after the last message (WM_NCDESTROY) once the handle is gone; may delete this.
    virtual void PostNcDestroy() {}
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

    DWORD OwnerThreadId() const { return m_ownerThreadId; }

    // Plain state. Read and written on the owner thread, or by the functions below,
    // which hold the core lock.
    std::wstring m_className;
    std::wstring m_text;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    UINT m_id = 0;
    HWND m_parent = 0;
    std::vector<HWND> m_children;  // creation order; the last one is on top
    RECT m_rect;                   // in the parent's client coordinates
    LONG m_userData = 0;
    bool m_updatePending = false;
    RECT m_updateRect;

protected:
    HWND m_hWnd = 0;

private:
    friend struct WindowCore;
    DWORD m_ownerThreadId = 0;
    std::shared_ptr<core_detail::ThreadState> m_owner;
    bool m_destroying = false;
    uint64_t m_z = 0;  // creation order of top-level windows, for hit testing
};

// Window classes for windows created by name with a window procedure.
// A second registration of a name fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, uint32_t hInstance);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                     int cy, HWND parent, UINT idOrMenu, uint32_t hInstance, void* param);
HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                   UINT idOrMenu, uint32_t hInstance, void* param);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Only the owner thread may destroy a window (others fail with ERROR_ACCESS_DENIED).
// WM_DESTROY goes to the window, then its children are destroyed, then WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

HWND GetParent(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
std::vector<HWND> GetChildWindows(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
int SetDlgCtrlID(HWND hwnd, int id);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int count);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);  // sends WM_SETTEXT
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count);
int GetWindowTextLengthW(HWND hwnd);
std::wstring GetWindowTextString(HWND hwnd);

BOOL ShowWindow(HWND hwnd, int cmd);  // returns whether it was visible before
BOOL IsWindowVisible(HWND hwnd);      // the window and all its parents
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT screenPt);  // topmost visible window there, deepest child

// Paint requests: WM_PAINT is generated when the queue is otherwise empty; the
// window counts as painted once its WM_PAINT has been dispatched.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

// Focus and capture are per thread, as on the device.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

namespace core_detail {
LRESULT CallWindow(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Under the lock.
std::shared_ptr<ThreadState> WindowOwnerLocked(Window* w);
bool IsVisibleLocked(Window* w);
}
