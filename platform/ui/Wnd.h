// CWnd: a window of the class library, a core Window whose messages are turned
// into virtual handlers. Controls ask their parent for colours and report to it
// through WM_COMMAND / WM_NOTIFY; the parent first offers those messages (and
// WM_DRAWITEM, WM_CTLCOLOR*) back to the control (OnChildNotify) and handles
// them itself only when the control does not.
#pragma once

#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"
#include "platform/core/Window.h"
#include "platform/gdi/DC.h"
#include "platform/ui/UiDefs.h"

#include <functional>
#include <string>

class CDataExchange;
class CWnd;

// Pixels of one dialog unit, across and down (the 96-dpi screen's dialog font).
inline constexpr int kDialogUnitX = 2;
inline constexpr int kDialogUnitY = 2;

class CWnd : public Window {
public:
    CWnd();
    ~CWnd() override;

    static CWnd* FromHandle(HWND hwnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    BOOL Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* createParams = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void* createParams = nullptr);
    virtual BOOL DestroyWindow();

    // State and geometry.
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ClientToScreen(POINT* pt) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* pt) const;
    void ScreenToClient(RECT* rect) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void SetWindowText(const std::wstring& text);
    std::wstring GetWindowText() const;
    void GetWindowText(std::wstring& text) const { text = GetWindowText(); }
    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    void SetFont(HFONT font, BOOL redraw = TRUE);
    // The font set on this window, or the parent's, or the system font.
    HFONT GetFont() const;

    // Painting.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    // FALSE stops painting (invalidations are kept) until TRUE, which repaints.
    void SetRedraw(BOOL redraw = TRUE);
    BOOL IsRedrawEnabled() const { return m_redraw; }
    // A DC over the window's client area on the screen; release with ReleaseDC.
    HDC GetDC();
    void ReleaseDC(HDC dc);

    // Focus, capture, timers, messages.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    uintptr_t SetTimer(uintptr_t id, UINT elapseMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(uintptr_t id);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(const std::wstring& text, const std::wstring& caption = L"", UINT type = 0);

    // Dialog data exchange (dialogs and form views).
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Seen by the loops before dispatch, from the target window up to its top-level
    // window: TRUE means handled.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Called when a control object takes its window (created from a template or bound).
    virtual void PreSubclassWindow() {}

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    // Every message passes here first; returning true ends its handling with 'result'.
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    virtual int OnCreate(CREATESTRUCTW* cs);
    virtual void OnDestroy() {}
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(DC* dc);
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnTimer(uintptr_t id);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnEnable(BOOL enable);
    virtual void OnClose();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual HBRUSH OnCtlColor(DC* dc, CWnd* wnd, UINT ctlColorMsg);
    virtual void OnDrawItem(int id, DRAWITEMSTRUCT* dis);
    virtual void OnInitMenuPopup(HANDLE menu, UINT index, BOOL sysMenu);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    // A message this control sent to its parent, offered back (reflection).
    virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The brush the default erase fills with.
    virtual HBRUSH BackgroundBrush() const;

    // Helpers for controls: tell the parent.
    void NotifyParentCommand(WORD code);
    LRESULT NotifyParent(NMHDR& hdr, UINT code);

    HFONT m_font = 0;

private:
    friend class CPaintDC;
    friend struct WndPaint;
    BOOL ReflectToChild(HWND child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool m_eraseWanted = true;
    bool m_redraw = true;
    bool m_redrawMissed = false;
    RECT m_lastRect{};          // where the window was, to repaint what a move uncovers
    RECT m_uncoverOnDestroy{};  // screen area a destroyed top-level window leaves
};

// Paint DC of a WM_PAINT handler: clipped to the update area; erases the
// background first (WM_ERASEBKGND) unless the invalidation asked not to.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    DC* operator->() const { return dc_; }
    DC& operator*() const { return *dc_; }
    DC* Get() const { return dc_; }
    HDC Handle() const { return hdc_; }
    RECT m_rcPaint;

private:
    CWnd* wnd_;
    HDC hdc_ = 0;
    DC* dc_ = nullptr;
};

// A DC over a window's client area for drawing outside WM_PAINT.
class CClientDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC();
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;
    DC* operator->() const { return dc_; }
    DC& operator*() const { return *dc_; }
    DC* Get() const { return dc_; }
    HDC Handle() const { return hdc_; }

private:
    CWnd* wnd_;
    HDC hdc_ = 0;
    DC* dc_ = nullptr;
};

// Test hook: told of every menu command (WM_COMMAND from a menu, not a control)
// that the window it was sent to left unanswered. Empty removes it.
using UnansweredCommandHook = std::function<void(HWND, UINT)>;
UnansweredCommandHook SetUnansweredCommandHook(UnansweredCommandHook hook);

// Rectangle helpers.
inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool PtInRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool IntersectRect(RECT* out, const RECT& a, const RECT& b);
inline RECT InflatedRect(RECT r, int dx, int dy) { return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
inline RECT OffsetRectBy(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline POINT PointFromLParam(LPARAM lp)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp)))};
}
inline LPARAM LParamFromPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }
// Dialog units to pixels.
void MapDialogRect(RECT* rect);
