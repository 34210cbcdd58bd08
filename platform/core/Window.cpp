#include "platform/core/Window.h"

#include "platform/core/CoreState.h"
#include "platform/core/Handles.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"

#include <algorithm>
#include <cwctype>
#include <map>

namespace {

using core_detail::CoreLock;
using core_detail::CoreMutex;
using core_detail::LookupWindowLocked;

// A window made by CreateWindowW from a registered class: the table owns it.
class ProcWindow : public Window {
public:
    explicit ProcWindow(WNDPROC proc) : m_proc(proc) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_proc ? m_proc(m_hWnd, msg, wParam, lParam) : DefWindowProcW(m_hWnd, msg, wParam, lParam);
    }
    void PostNcDestroy() override
    {
        if (m_deleted)
            *m_deleted = true;
        delete this;
    }
    bool* m_deleted = nullptr;  // set while CreateWindowExW waits to learn the outcome

private:
    WNDPROC m_proc;
};

struct ClassEntry {
    std::wstring name;
    WNDCLASSW wc;
    ATOM atom;
};

std::map<std::wstring, ClassEntry>& Classes()
{
    static auto* classes = new std::map<std::wstring, ClassEntry>;  // outlives exit
    return *classes;
}

ATOM g_nextAtom = 0xC000;
uint64_t g_nextZ = 1;

std::wstring Folded(LPCWSTR s)
{
    std::wstring out = s ? s : L"";
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

Window* Find(HWND h)
{
    Window* w = LookupWindowLocked(h);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

POINT ScreenOriginLocked(Window* w)
{
    POINT p{0, 0};
    while (w) {
        p.x += w->m_rect.left;
        p.y += w->m_rect.top;
        w = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr;
    }
    return p;
}

bool VisibleLocked(Window* w)
{
    while (w) {
        if (!(w->m_style & WS_VISIBLE))
            return false;
        w = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr;
    }
    return true;
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

// Access to a window's private bookkeeping for this file.
struct WindowCore {
    static std::shared_ptr<core_detail::ThreadState>& Owner(Window* w) { return w->m_owner; }
    static DWORD& OwnerId(Window* w) { return w->m_ownerThreadId; }
    static bool& Destroying(Window* w) { return w->m_destroying; }
    static HWND& Handle(Window* w) { return w->m_hWnd; }
    static uint64_t& Z(Window* w) { return w->m_z; }

    // Under the lock: takes the window out of every table without running any handler.
    static void Unregister(Window* w)
    {
        HWND h = w->m_hWnd;
        if (!h)
            return;
        if (Window* p = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr) {
            auto& c = p->m_children;
            c.erase(std::remove(c.begin(), c.end(), h), c.end());
        }
        if (auto& owner = w->m_owner) {
            auto& t = *owner;
            t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [&](auto& tm) { return tm.hwnd == h; }),
                           t.timers.end());
            t.needPaint.erase(std::remove(t.needPaint.begin(), t.needPaint.end(), h), t.needPaint.end());
            if (t.focus == h)
                t.focus = 0;
            if (t.capture == h)
                t.capture = 0;
            if (t.windowCount)
                t.windowCount--;
        }
        core_detail::RemoveWindowHandle(h);
        w->m_hWnd = 0;
        w->m_owner.reset();
    }
};

Window::Window() = default;

Window::~Window()
{
    if (!m_hWnd)
        return;
    core_detail::ThreadState* me = core_detail::CurrentIfAny();
    if (me && me->id == m_ownerThreadId && !m_destroying) {
        DestroyWindow(m_hWnd);
        if (!m_hWnd)
            return;
    }
    CoreLock lock(CoreMutex());
    for (HWND c : m_children)
        if (Window* cw = LookupWindowLocked(c))
            cw->m_parent = 0;
    WindowCore::Unregister(this);
}

BOOL Window::CreateWindowObject(LPCWSTR className, LPCWSTR text, DWORD style, DWORD exStyle, const RECT& rect,
                                HWND parent, UINT id, void* createParams)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    auto& me = core_detail::Current();
    HWND h;
    {
        CoreLock lock(CoreMutex());
        Window* p = nullptr;
        if (parent && !(p = Find(parent)))
            return FALSE;
        h = core_detail::AddWindowHandle(this);
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        m_hWnd = h;
        m_owner = core_detail::FindThread(me.id);
        m_ownerThreadId = me.id;
        m_className = className ? className : L"";
        m_text = text ? text : L"";
        m_style = style;
        m_exStyle = exStyle;
        m_id = id;
        m_parent = parent;
        m_rect = rect;
        m_z = g_nextZ++;
        m_destroying = false;
        if (p)
            p->m_children.push_back(h);
        me.windowCount++;
    }
    CREATESTRUCTW cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = parent;
    cs.id = id;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = Width(rect);
    cs.cy = Height(rect);
    cs.style = style;
    cs.lpszName = text;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (core_detail::CallWindow(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    if (style & WS_VISIBLE)
        InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

Window* Window::FromHandle(HWND h)
{
    CoreLock lock(CoreMutex());
    return LookupWindowLocked(h);
}

LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(m_hWnd, msg, wParam, lParam); }

LRESULT Window::Default(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(m_hWnd, msg, wParam, lParam); }

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CoreLock lock(CoreMutex());
    auto key = Folded(wc->lpszClassName);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassEntry e{wc->lpszClassName, *wc, g_nextAtom++};
    e.wc.lpszClassName = nullptr;
    e.wc.lpszMenuName = nullptr;
    ATOM atom = e.atom;
    Classes().emplace(key, std::move(e));
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, uint32_t)
{
    CoreLock lock(CoreMutex());
    if (Classes().erase(Folded(className)) == 0) {
        SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, UINT idOrMenu, uint32_t, void* param)
{
    WNDPROC proc;
    std::wstring name;
    {
        CoreLock lock(CoreMutex());
        auto it = Classes().find(Folded(className));
        if (it == Classes().end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        proc = it->second.wc.lpfnWndProc;
        name = it->second.name;
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (cx == CW_USEDEFAULT)
        cx = cy = 0;
    RECT r{x, y, x + cx, y + cy};
    auto* w = new ProcWindow(proc);
    bool deleted = false;
    w->m_deleted = &deleted;
    if (!w->CreateWindowObject(name.c_str(), windowName, style, exStyle, r, parent, idOrMenu, param)) {
        DWORD err = GetLastError();
        if (!deleted)  // a failed WM_CREATE has destroyed and deleted it already
            delete w;
        SetLastError(err);
        return 0;
    }
    if (deleted)  // its creation handler destroyed it again
        return 0;
    w->m_deleted = nullptr;
    return w->GetSafeHwnd();
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                   UINT idOrMenu, uint32_t hInstance, void* param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, cx, cy, parent, idOrMenu, hInstance, param);
}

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
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return 0;
    }
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w;
    std::vector<HWND> children;
    DWORD me = core_detail::Current().id;
    {
        CoreLock lock(CoreMutex());
        if (!(w = Find(hwnd)))
            return FALSE;
        if (w->OwnerThreadId() != me) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (WindowCore::Destroying(w))
            return TRUE;
        WindowCore::Destroying(w) = true;
    }
    core_detail::CallWindow(w, WM_DESTROY, 0, 0);
    {
        CoreLock lock(CoreMutex());
        children = w->m_children;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        DestroyWindow(*it);
    core_detail::CallWindow(w, WM_NCDESTROY, 0, 0);
    {
        CoreLock lock(CoreMutex());
        WindowCore::Unregister(w);
        WindowCore::Destroying(w) = false;
    }
    w->PostNcDestroy();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    return LookupWindowLocked(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (processId)
        *processId = w ? 1 : 0;
    return w ? w->OwnerThreadId() : 0;
}

HWND GetParent(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? w->m_parent : 0;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    while (w && w->m_parent) {
        if (w->m_parent == parent)
            return TRUE;
        w = LookupWindowLocked(w->m_parent);
    }
    return FALSE;
}

std::vector<HWND> GetChildWindows(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? w->m_children : std::vector<HWND>{};
}

HWND GetDlgItem(HWND parent, int id)
{
    CoreLock lock(CoreMutex());
    Window* p = Find(parent);
    if (!p)
        return 0;
    for (HWND c : p->m_children)
        if (Window* cw = LookupWindowLocked(c); cw && static_cast<int>(cw->m_id) == id)
            return c;
    SetLastError(ERROR_NOT_FOUND);
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? static_cast<int>(w->m_id) : 0;
}

int SetDlgCtrlID(HWND hwnd, int id)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    int old = static_cast<int>(w->m_id);
    w->m_id = static_cast<UINT>(id);
    return old;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int count)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !buffer || count <= 0)
        return 0;
    size_t n = std::min<size_t>(w->m_className.size(), size_t(count) - 1);
    std::copy_n(w->m_className.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    CoreLock lock(CoreMutex());
    auto cls = Folded(className);
    for (Window* w : core_detail::AllWindowsLocked()) {
        if (w->m_style & WS_CHILD)
            continue;
        if (className && Folded(w->m_className.c_str()) != cls)
            continue;
        if (windowName && w->m_text != windowName)
            continue;
        return w->GetSafeHwnd();
    }
    return 0;
}

LONG GetWindowLongW(HWND hwnd, int index)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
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
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

std::wstring GetWindowTextString(HWND hwnd)
{
    int n = GetWindowTextLengthW(hwnd);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    bool show = cmd != SW_HIDE;
    bool was;
    HWND parent;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        was = (w->m_style & WS_VISIBLE) != 0;
        if (show)
            w->m_style |= WS_VISIBLE;
        else
            w->m_style &= ~WS_VISIBLE;
        parent = w->m_parent;
    }
    if (was != show) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
        if (show)
            InvalidateRect(hwnd, nullptr, TRUE);
        else if (parent)
            InvalidateRect(parent, nullptr, TRUE);
    }
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    return w && VisibleLocked(w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->m_style & WS_DISABLED) != 0;
        if (enable)
            w->m_style &= ~WS_DISABLED;
        else
            w->m_style |= WS_DISABLED;
    }
    if (wasDisabled == static_cast<bool>(enable))
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    return w && !(w->m_style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    bool moved = false, sized = false;
    RECT r;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        r = w->m_rect;
        if (!(flags & SWP_NOMOVE)) {
            moved = x != r.left || y != r.top;
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            sized = cx != Width(r) || cy != Height(r);
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        w->m_rect = r;
    }
    if (moved)
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    if (sized)
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(Width(r)), static_cast<WORD>(Height(r))));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (moved || sized)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    if (!SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER))
        return FALSE;
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    POINT o = ScreenOriginLocked(w);
    *rect = RECT{o.x, o.y, o.x + Width(w->m_rect), o.y + Height(w->m_rect)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, Width(w->m_rect), Height(w->m_rect)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = ScreenOriginLocked(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = ScreenOriginLocked(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

HWND WindowFromPoint(POINT pt)
{
    CoreLock lock(CoreMutex());
    std::vector<Window*> tops;
    for (Window* w : core_detail::AllWindowsLocked())
        if (!(w->m_style & WS_CHILD) && (w->m_style & WS_VISIBLE))
            tops.push_back(w);
    std::sort(tops.begin(), tops.end(), [](Window* a, Window* b) { return WindowCore::Z(a) > WindowCore::Z(b); });
    for (Window* w : tops) {
        if (!Contains(w->m_rect, pt))
            continue;
        POINT local{pt.x - w->m_rect.left, pt.y - w->m_rect.top};
        for (bool descended = true; descended;) {
            descended = false;
            for (auto it = w->m_children.rbegin(); it != w->m_children.rend(); ++it) {
                Window* c = LookupWindowLocked(*it);
                if (c && (c->m_style & WS_VISIBLE) && Contains(c->m_rect, local)) {
                    local = POINT{local.x - c->m_rect.left, local.y - c->m_rect.top};
                    w = c;
                    descended = true;
                    break;
                }
            }
        }
        return w->GetSafeHwnd();
    }
    return 0;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    RECT r = rect ? *rect : RECT{0, 0, Width(w->m_rect), Height(w->m_rect)};
    if (w->m_updatePending) {
        RECT& u = w->m_updateRect;
        u = RECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                 std::max(u.bottom, r.bottom)};
        return TRUE;
    }
    w->m_updatePending = true;
    w->m_updateRect = r;
    if (auto& owner = WindowCore::Owner(w)) {
        owner->needPaint.push_back(hwnd);
        core_detail::Wake(*owner);
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    const RECT& u = w->m_updateRect;
    if (rect && !(rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom))
        return TRUE;  // a partly validated window still needs its paint
    w->m_updatePending = false;
    if (auto& owner = WindowCore::Owner(w)) {
        auto& np = owner->needPaint;
        np.erase(std::remove(np.begin(), np.end(), hwnd), np.end());
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !w->m_updatePending) {
        if (rect)
            *rect = RECT{};
        return FALSE;
    }
    if (rect)
        *rect = w->m_updateRect;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        paint = w->m_updatePending && VisibleLocked(w);
    }
    if (paint) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        ValidateRect(hwnd, nullptr);
    }
    return TRUE;
}

HWND SetFocus(HWND hwnd)
{
    auto& me = core_detail::Current();
    HWND old;
    {
        CoreLock lock(CoreMutex());
        if (hwnd && !Find(hwnd))
            return 0;
        old = me.focus;
        if (old == hwnd)
            return old;
        me.focus = hwnd;
    }
    if (old)
        SendMessageW(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetFocus()
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    return me.focus;
}

HWND SetCapture(HWND hwnd)
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    HWND old = me.capture;
    me.capture = hwnd;
    return old;
}

BOOL ReleaseCapture()
{
    auto& me = core_detail::Current();
    HWND old;
    {
        CoreLock lock(CoreMutex());
        old = me.capture;
        me.capture = 0;
    }
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    return me.capture;
}

namespace core_detail {

std::shared_ptr<ThreadState> WindowOwnerLocked(Window* w) { return WindowCore::Owner(w); }
bool IsVisibleLocked(Window* w) { return VisibleLocked(w); }

void OnThreadEndDropWindows(ThreadState& t)
{
    for (Window* w : AllWindowsLocked()) {
        if (w->OwnerThreadId() != t.id)
            continue;
        bool tableOwned = dynamic_cast<ProcWindow*>(w) != nullptr;
        WindowCore::Unregister(w);
        if (tableOwned)
            delete w;  // its handle is gone, so its destructor takes no lock
    }
}

} // namespace core_detail
