/*
 * Turns raw window messages into calls of CWnd's overridable handlers and wraps the platform's
 * window calls as methods. A message enters WindowProc, goes to OnMessage first and then to its
 * case; commands, notifications, colour, drawing and scroll messages that name a child are offered
 * back to that child through ReflectToChild before the parent's own handler runs. Painting is tied
 * together by shared fields: InvalidateRect records whether to erase, CPaintDC uses that up, and
 * saved rectangles tell what to repaint when a window moves or goes.
 */
#include "platform/ui/Wnd.h"

#include "platform/base/MessageBox.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiThread.h"

namespace {

// Built at first use, so it exists even for a call made during static initialization. All windows
// share this one hook.
UnansweredCommandHook& UnansweredHook()
{
    static UnansweredCommandHook hook;
    return hook;
}

bool IsTopLevel(const Window* w) { return !(w->m_style & WS_CHILD); }

RECT ScreenRectOf(HWND h)
{
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The derived part is already gone here, so messages sent by this destruction reach CWnd's own
    // handlers, not the overrides. A class whose OnDestroy override must run has to destroy its
    // window earlier.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    // A window that is not a CWnd gives null just as a zero handle does, so callers must test the
    // result.
    return hwnd ? dynamic_cast<CWnd*>(Window::FromHandle(hwnd)) : nullptr;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* createParams)
{
    return CreateEx(0, className, text, style, rect, parent, id, createParams);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, void* createParams)
{
    EnsureUiThread();
    // One object holds one window at a time; a second creation fails and leaves the first window
    // alone.
    if (m_hWnd)
        return FALSE;
    if (!CreateWindowObject(className ? className : L"", text ? text : L"", style, exStyle, rect,
                            parent ? parent->GetSafeHwnd() : 0, id, createParams))
        return FALSE;
    if (!m_hWnd)
        return FALSE;
    // WM_CREATE registers the window too, but a class whose OnMessage answers that message skips
    // that case; this call covers it.
    if (IsTopLevel(this))
        RegisterTopLevel(m_hWnd);
    PreSubclassWindow();
    if (IsWindowVisible())
        Invalidate();
    return TRUE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
void CWnd::MoveWindow(const RECT& r, BOOL repaint) { MoveWindow(r.left, r.top, RectWidth(r), RectHeight(r), repaint); }
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : 0, x, y, cx, cy, flags);
}
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::ScreenToClient(POINT* pt) const { ::ScreenToClient(m_hWnd, pt); }
void CWnd::ClientToScreen(RECT* r) const
{
    // Mapping the client origin gives the offset for the whole rectangle: with the origin at
    // screen point (10, 40), {0, 0, 20, 20} becomes {10, 40, 30, 60}.
    POINT o{};
    ::ClientToScreen(m_hWnd, &o);
    *r = OffsetRectBy(*r, o.x, o.y);
}
void CWnd::ScreenToClient(RECT* r) const
{
    // The origin is mapped in the same direction as in ClientToScreen and then subtracted.
    POINT o{};
    ::ClientToScreen(m_hWnd, &o);
    *r = OffsetRectBy(*r, -o.x, -o.y);
}
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!m_hWnd) {
        // Without a window just the stored style changes, and the answer is TRUE even if no bit
        // differs.
        m_style = (m_style & ~remove) | add;
        return TRUE;
    }
    const DWORD old = GetStyle();
    // Removal comes first, so a bit named in both masks ends up set: old 5, remove 1, add 3 gives
    // 7. The FALSE below means that nothing changed, not that the call failed.
    const DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
    Invalidate();
    return TRUE;
}
void CWnd::SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }
std::wstring CWnd::GetWindowText() const { return ::GetWindowTextString(m_hWnd); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

void CWnd::SetFont(HFONT font, BOOL redraw)
{
    // Just the handle is kept, so the font must stay alive while this window, or a child that
    // falls back on it in GetFont, may draw with it.
    m_font = font;
    if (redraw && m_hWnd)
        Invalidate();
}

HFONT CWnd::GetFont() const
{
    if (m_font)
        return m_font;
    // The search climbs until a window with its own font is found, so setting the font of a dialog
    // also serves its controls that have none. A parent that is not a CWnd ends it.
    if (CWnd* p = GetParent())
        return p->GetFont();
    return GetStockObject(SYSTEM_FONT);
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    if (!m_hWnd)
        return;
    RECT pending{};
    // Asked before the new area is added, since afterwards an update would be pending in any case.
    // A wish to erase lasts until the next paint: Invalidate(TRUE) followed by Invalidate(FALSE)
    // still erases, while Invalidate(FALSE) with nothing pending paints over the old picture.
    const bool wasPending = ::GetUpdateRect(m_hWnd, &pending, FALSE);
    if (erase)
        m_eraseWanted = true;
    else if (!wasPending)
        m_eraseWanted = false;
    ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

void CWnd::SetRedraw(BOOL redraw)
{
    m_redraw = redraw != FALSE;
    // Paints that came while drawing was off were dropped by WM_PAINT and noted in m_redrawMissed,
    // so many changes end in one full repaint here.
    if (m_redraw && m_redrawMissed) {
        m_redrawMissed = false;
        Invalidate();
    }
}

HDC CWnd::GetDC() { return CreateWindowDC(m_hWnd); }
void CWnd::ReleaseDC(HDC dc) { ReleaseWindowDC(dc); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
uintptr_t CWnd::SetTimer(uintptr_t id, UINT ms, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, ms, proc); }
BOOL CWnd::KillTimer(uintptr_t id) { return ::KillTimer(m_hWnd, id); }
LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) { return ::SendMessageW(m_hWnd, msg, w, l); }
BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l) { return ::PostMessageW(m_hWnd, msg, w, l); }

int CWnd::MessageBox(const std::wstring& text, const std::wstring& caption, UINT type)
{
    if (caption.empty())
        return AfxMessageBox(text, type);
    return MessageBoxW(m_hWnd, text, caption, type);
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL save)
{
    CDataExchange dx(this, save != FALSE);
    try {
        // A failed exchange leaves by exception and becomes FALSE here. Nothing is rolled back, so
        // values moved before the failure stay moved.
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::NotifyParentCommand(WORD code)
{
    // The control id goes in the low word and the code in the high word: id 5 with code 2 gives
    // 0x00020005. The non-zero handle in lParam marks the command as a control's, which lets the
    // parent reflect it.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                       static_cast<LPARAM>(m_hWnd));
}

LRESULT CWnd::NotifyParent(NMHDR& hdr, UINT code)
{
    // The header travels by address and the send returns after the parent is done, so the caller
    // may keep the structure on its stack.
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = static_cast<uintptr_t>(GetDlgCtrlID());
    hdr.code = code;
    HWND parent = ::GetParent(m_hWnd);
    return parent ? ::SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

BOOL CWnd::ReflectToChild(HWND child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Direct children alone are asked; a window further down or the window itself would not be the
    // sender this parent answers for.
    if (!child || child == m_hWnd || ::GetParent(child) != m_hWnd)
        return FALSE;
    ReflectedMessage r{msg, wParam, lParam, 0};
    // The child's WindowProc unpacks this into OnChildNotify. When the child declines, the
    // caller's result is left untouched.
    if (!::SendMessageW(child, WM_PLATFORM_REFLECT, msg, reinterpret_cast<LPARAM>(&r)))
        return FALSE;
    *result = r.result;
    return TRUE;
}

bool CWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT result = 0;
    // Noted before OnMessage, so the key state stays right even for windows that answer keys
    // there.
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP)
        NoteKeyState(static_cast<UINT>(wp), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
    // A true answer also skips the housekeeping below, such as the repainting done for WM_DESTROY
    // and WM_MOVE.
    if (OnMessage(msg, wp, lp, result))
        return result;
    switch (msg) {
    case WM_CREATE:
        // Starting point for the WM_MOVE and WM_SIZE case, which repaints the place the window
        // left.
        m_lastRect = m_rect;
        // In the stacking order from now: a box shown while the window builds
        // itself is stacked above it, not below.
        if (IsTopLevel(this))
            RegisterTopLevel(m_hWnd);
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lp));
    case WM_DESTROY:
        // A top-level window's place is saved while it can still be measured, and repainted in
        // WM_NCDESTROY. A child just marks its area in the parent.
        if (IsWindowVisible()) {
            if (IsTopLevel(this))
                m_uncoverOnDestroy = ScreenRectOf(m_hWnd);
            else if (HWND p = ::GetParent(m_hWnd))
                ::InvalidateRect(p, &m_rect, TRUE);
        }
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        if (IsTopLevel(this)) {
            // Leaves the stacking order before the repaint, so that the area is drawn without this
            // window.
            UnregisterTopLevel(m_hWnd);
            if (RectWidth(m_uncoverOnDestroy) > 0)
                RepaintScreenArea(m_uncoverOnDestroy);
        }
        return Default(msg, wp, lp);
    case WM_PAINT:
        if (!m_redraw) {
            // The update is validated although nothing is drawn, or WM_PAINT would keep coming
            // while drawing is off.
            m_redrawMissed = true;
            ::ValidateRect(m_hWnd, nullptr);
            return 0;
        }
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(DcFromHandle(static_cast<HDC>(wp)));
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wp), PointFromLParam(lp));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wp), PointFromLParam(lp));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wp), PointFromLParam(lp));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wp), PointFromLParam(lp));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(static_cast<UINT>(wp), LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(static_cast<UINT>(wp), LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wp), LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(static_cast<HWND>(wp)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(static_cast<HWND>(wp)));
        return 0;
    case WM_TIMER:
        OnTimer(wp);
        return 0;
    case WM_MOVE:
    case WM_SIZE: {
        // What the window covered before is uncovered now.
        if (IsTopLevel(this)) {
            if (IsWindowVisible() && RectWidth(m_lastRect) > 0)
                RepaintScreenArea(m_lastRect);
        } else if (HWND p = ::GetParent(m_hWnd); p && IsWindowVisible()) {
            ::InvalidateRect(p, &m_lastRect, TRUE);
        }
        // Taken after the old place is marked, and for hidden windows too, so the next move starts
        // from the right rectangle. A child moved from left 10 to left 60 with width 20 has its
        // parent repaint 10 to 30.
        m_lastRect = m_rect;
        if (msg == WM_SIZE)
            OnSize(static_cast<UINT>(wp), LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    }
    case WM_ACTIVATE:
        OnActivate(LOWORD(wp), FromHandle(static_cast<HWND>(lp)), HIWORD(wp));
        return 0;
    case WM_SHOWWINDOW:
        if (!wp && IsTopLevel(this))
            RepaintScreenArea(ScreenRectOf(m_hWnd));
        OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wp));
        Invalidate();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SETTEXT:
        // The default handling stores the text first, so the repaint asked for next shows the new
        // one.
        result = Default(msg, wp, lp);
        Invalidate();
        return result;
    case WM_COMMAND:
        // A control's command is tried on the control itself, then on OnCommand, and at last on
        // the default handling.
        if (lp && ReflectToChild(static_cast<HWND>(lp), msg, wp, lp, &result))
            return result;
        if (OnCommand(wp, lp))
            return 0;
        // Just commands without a control handle, such as those from menus, reach the hook, and
        // then only if OnCommand declined them.
        if (lp == 0 && UnansweredHook())
            UnansweredHook()(m_hWnd, LOWORD(wp));
        return Default(msg, wp, lp);
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr && ReflectToChild(hdr->hwndFrom, msg, wp, lp, &result))
            return result;
        result = 0;
        OnNotify(wp, lp, &result);
        return result;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (dis && ReflectToChild(dis->hwndItem, msg, wp, lp, &result))
            return TRUE;
        OnDrawItem(static_cast<int>(wp), dis);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
        // A zero brush counts as no answer even when the child handled the message, so the
        // parent's OnCtlColor still gets its say.
        if (ReflectToChild(static_cast<HWND>(lp), msg, wp, lp, &result) && result)
            return result;
        return static_cast<LRESULT>(OnCtlColor(DcFromHandle(static_cast<HDC>(wp)), FromHandle(static_cast<HWND>(lp)), msg));
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(static_cast<HANDLE>(wp), LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (lp && ReflectToChild(static_cast<HWND>(lp), msg, wp, lp, &result))
            return result;
        if (msg == WM_VSCROLL)
            OnVScroll(LOWORD(wp), HIWORD(wp), FromHandle(static_cast<HWND>(lp)));
        else
            OnHScroll(LOWORD(wp), HIWORD(wp), FromHandle(static_cast<HWND>(lp)));
        return 0;
    case WM_PLATFORM_REFLECT: {
        auto* r = reinterpret_cast<ReflectedMessage*>(lp);
        // Receiving end of ReflectToChild: the return value says whether the child handled the
        // message, while the answer itself goes back through the result field.
        return r ? OnChildNotify(r->message, r->wParam, r->lParam, &r->result) : FALSE;
    }
    default:
        return Default(msg, wp, lp);
    }
}

int CWnd::OnCreate(CREATESTRUCTW*) { return 0; }

// The unused object does the work: its constructor erases the background and its destructor
// validates the window. With an empty body the window would stay invalid and be asked to paint
// again and again.
void CWnd::OnPaint() { CPaintDC dc(this); }

HBRUSH CWnd::BackgroundBrush() const { return GetSysColorBrush(COLOR_WINDOW); }

BOOL CWnd::OnEraseBkgnd(DC* dc)
{
    if (!dc)
        return FALSE;
    RECT r{};
    GetClientRect(&r);
    // Derived classes change the colour by overriding BackgroundBrush alone, as CFormView does.
    dc->FillRect(&r, BackgroundBrush());
    return TRUE;
}

void CWnd::OnLButtonDown(UINT flags, POINT pt) { Default(WM_LBUTTONDOWN, flags, LParamFromPoint(pt)); }
void CWnd::OnLButtonUp(UINT flags, POINT pt) { Default(WM_LBUTTONUP, flags, LParamFromPoint(pt)); }
// A quick second tap is a tap for windows that do not tell them apart.
void CWnd::OnLButtonDblClk(UINT flags, POINT pt) { OnLButtonDown(flags, pt); }
void CWnd::OnMouseMove(UINT flags, POINT pt) { Default(WM_MOUSEMOVE, flags, LParamFromPoint(pt)); }
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}
void CWnd::OnTimer(uintptr_t) {}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnEnable(BOOL) {}
// WM_CLOSE is not passed to the default handling, so an override that does not call this keeps the
// window open.
void CWnd::OnClose() { DestroyWindow(); }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
HBRUSH CWnd::OnCtlColor(DC*, CWnd*, UINT) { return 0; }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) {}
void CWnd::OnInitMenuPopup(HANDLE, UINT, BOOL) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
// FALSE hands the message back to the parent, which then runs its own handler.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

void MapDialogRect(RECT* r)
{
    // Scales in place, so a second call on the same rectangle would scale it twice. If
    // kDialogUnitX were 2, left 10 and right 60 would become 20 and 120.
    r->left *= kDialogUnitX;
    r->right *= kDialogUnitX;
    r->top *= kDialogUnitY;
    r->bottom *= kDialogUnitY;
}

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd)
{
    HWND h = wnd->GetSafeHwnd();
    // With no update pending, as when OnPaint is called directly, the whole client area is
    // painted.
    if (!::GetUpdateRect(h, &m_rcPaint, FALSE))
        ::GetClientRect(h, &m_rcPaint);
    hdc_ = CreateWindowDC(h, &m_rcPaint);
    dc_ = DcFromHandle(hdc_);
    const bool erase = wnd->m_eraseWanted;
    // Set back to true for updates that bypass CWnd::InvalidateRect, such as the direct
    // ::InvalidateRect calls on parents and children here; their next paint must erase.
    wnd->m_eraseWanted = true;
    if (erase)
        ::SendMessageW(h, WM_ERASEBKGND, static_cast<WPARAM>(hdc_), 0);
}

CPaintDC::~CPaintDC()
{
    // Validates the whole window after drawing, so an Invalidate of this same window made during
    // its own paint is lost.
    HWND h = wnd_->GetSafeHwnd();
    ::ValidateRect(h, nullptr);
    // The parent painted over its children and over windows stacked above it.
    for (HWND c : ::GetChildWindows(h)) {
        RECT cr{}, overlap{};
        if (!::IsWindowVisible(c))
            continue;
        ::GetWindowRect(c, &cr);
        wnd_->ScreenToClient(&cr);
        // Worked in the parent's client coordinates, then shifted to the child's: with a paint
        // area of {0, 0, 100, 50} and a child at {80, 40, 120, 60}, the overlap is {80, 40, 100,
        // 50} and the child repaints {0, 0, 20, 10}.
        if (IntersectRect(&overlap, cr, m_rcPaint)) {
            RECT local = OffsetRectBy(overlap, -cr.left, -cr.top);
            ::InvalidateRect(c, &local, TRUE);
        }
    }
    ReleaseWindowDC(hdc_);
}

// Members are initialized in the order of their declaration, so hdc_ must stay declared before
// dc_. The window object must outlive this one, whose destructor calls it.
CClientDC::CClientDC(CWnd* wnd) : wnd_(wnd), hdc_(wnd->GetDC()), dc_(DcFromHandle(hdc_)) {}
CClientDC::~CClientDC() { wnd_->ReleaseDC(hdc_); }

UnansweredCommandHook SetUnansweredCommandHook(UnansweredCommandHook hook)
{
    // The former hook is handed back so that the caller can restore it later; an empty hook
    // switches the call in WM_COMMAND off.
    UnansweredCommandHook old = std::move(UnansweredHook());
    UnansweredHook() = std::move(hook);
    return old;
}
