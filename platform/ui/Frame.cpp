/*
 * Hosts views inside frame windows and lays out splitter panes. Creating a frame sends control
 * through PreCreateWindow, the window creation and OnCreate, which makes the client view from the
 * context and then sizes it; later size changes run the layout again. Panes are found by child id,
 * not by stored pointers, so a splitter created with the default id fills its frame just as a view
 * does. Views that were created successfully are marked to be deleted with their windows, while
 * failed ones are deleted on the spot.
 */
#include "platform/ui/Frame.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RuntimeClass.h"

#include <algorithm>

namespace {
// Kept as a handle; the object is looked up at each request.
HWND g_mainWnd = 0;

// Depth first: a window gets the message before its own children do.
void SendToDescendants(HWND h, UINT msg)
{
    for (HWND c : ::GetChildWindows(h)) {
        ::SendMessageW(c, msg, 0, 0);
        SendToDescendants(c, msg);
    }
}
} // namespace

CWnd* AfxGetMainWnd() { return CWnd::FromHandle(g_mainWnd); }
void AfxSetMainWnd(CWnd* wnd) { g_mainWnd = wnd ? wnd->GetSafeHwnd() : 0; }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       CCreateContext* context)
{
    CREATESTRUCTW cs;
    cs.lpszClass = className ? className : L"FrameWnd";
    cs.lpszName = title;
    cs.style = style;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = RectWidth(rect);
    cs.cy = RectHeight(rect);
    cs.hwndParent = parent ? parent->GetSafeHwnd() : 0;
    // An override may change any field or refuse the creation, so the call below reads its values
    // from cs and not from the arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    // OnCreate runs inside CreateEx and picks the context up from this member. It belongs to the
    // caller, so the pointer is cleared once creation returns.
    m_createContext = context;
    const BOOL ok = CWnd::CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style,
                                   RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy}, parent, cs.id, context);
    m_createContext = nullptr;
    return ok;
}

int CFrameWnd::OnCreate(CREATESTRUCTW* cs)
{
    // Returning -1 from WM_CREATE makes the window creation fail. The layout follows the client's
    // creation because it needs the pane to exist.
    if (!OnCreateClient(cs, m_createContext))
        return -1;
    RecalcLayout();
    return 0;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    auto* view = dynamic_cast<CView*>(context->m_pNewViewClass->CreateObject());
    if (!view)
        return nullptr;
    RECT r{};
    GetClientRect(&r);
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, r, this, id, context)) {
        delete view;  // a view whose window failed is not deleted by its window
        return nullptr;
    }
    view->m_bAutoDelete = true;  // from now on the window owns it
    return view;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTW*, CCreateContext* context)
{
    // A frame without a view class is valid and simply starts with no pane.
    if (context && context->m_pNewViewClass)
        return CreateView(context) != nullptr;
    return TRUE;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST));
    if (!pane)
        return;
    RECT r{};
    GetClientRect(&r);
    pane->MoveWindow(r);
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // Stored before the notifications, so a handler calling GetActiveView already gets the new
    // view. The old view hears first, then the new one.
    m_pViewActive = view;
    if (notify && old && ::IsWindow(old->GetSafeHwnd()))
        old->OnActivateView(FALSE, view, old);
    if (notify && view)
        view->OnActivateView(TRUE, view, old);
}

void CFrameWnd::InitialUpdateFrame() { SendToDescendants(m_hWnd, WM_INITIALUPDATE); }

void CFrameWnd::OnUpdateCommandUI(CCmdUI*) {}

// Gives each command item of the pop-up its update call before the menu is shown; the system menu
// is left alone.
void CFrameWnd::OnInitMenuPopup(HANDLE menu, UINT, BOOL sysMenu)
{
    if (sysMenu)
        return;
    CMenu* popup = CMenu::FromHandle(menu);
    if (!popup)
        return;
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
        const UINT id = popup->GetMenuItemID(static_cast<int>(i));
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // separators and sub-menus
        CCmdUI ui(popup, i, id);
        OnUpdateCommandUI(&ui);
    }
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    // Pane ids are the first id plus row * 16 + col, so a column 16 in row 0 would share its id
    // with column 0 of row 1.
    if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16)
        return FALSE;
    m_rows = rows;
    m_cols = cols;
    m_rowHeights.assign(static_cast<size_t>(rows), 0);
    m_colWidths.assign(static_cast<size_t>(cols), 0);
    RECT r{};
    parent->GetClientRect(&r);
    return CWnd::Create(L"Splitter", L"", style, r, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE size, CCreateContext* context)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols || !viewClass)
        return FALSE;
    CWnd* made = viewClass->CreateObject();
    if (!made)
        return FALSE;
    // A pane need not be a view: other windows are created by the second branch below, with plain
    // child styles.
    auto* view = dynamic_cast<CView*>(made);
    // Panes of one row share a height and panes of one column a width, so the last view created
    // there decides. The layout ignores the sizes of the last row and column.
    m_rowHeights[static_cast<size_t>(row)] = size.cy;
    m_colWidths[static_cast<size_t>(col)] = size.cx;
    CCreateContext local;
    if (context)
        local = *context;
    // The class is set in a copy, so the caller's context stays unchanged and can serve for
    // several panes.
    local.m_pNewViewClass = viewClass;
    BOOL ok = view ? view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW & ~WS_BORDER, RECT{0, 0, size.cx, size.cy}, this,
                                  static_cast<UINT>(IdFromRowCol(row, col)), &local)
                   : made->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, size.cx, size.cy}, this,
                                  static_cast<UINT>(IdFromRowCol(row, col)), &local);
    if (!ok) {
        delete made;  // a view whose window failed is not deleted by its window
        return FALSE;
    }
    if (view)
        view->m_bAutoDelete = true;  // from now on the window owns it
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const { return GetDlgItem(IdFromRowCol(row, col)); }

// Stores the height without moving anything; RecalcLayout must run for it to show. The minimum is
// not kept, and GetRowInfo reports it as 0.
void CSplitterWnd::SetRowInfo(int row, int ideal, int)
{
    if (row >= 0 && row < m_rows)
        m_rowHeights[static_cast<size_t>(row)] = ideal;
}

void CSplitterWnd::GetRowInfo(int row, int& ideal, int& minHeight) const
{
    ideal = row >= 0 && row < m_rows ? m_rowHeights[static_cast<size_t>(row)] : 0;
    minHeight = 0;
}

// The last row and column take what remains, never less than 0. In a height of 320 with a first
// row of 100 and a gap of 6, the second and last row starts at 106 and gets 214.
void CSplitterWnd::RecalcLayout()
{
    RECT r{};
    GetClientRect(&r);
    int y = 0;
    for (int row = 0; row < m_rows; ++row) {
        const bool last = row == m_rows - 1;
        const int h = last ? std::max(0, RectHeight(r) - y) : m_rowHeights[static_cast<size_t>(row)];
        int x = 0;
        for (int col = 0; col < m_cols; ++col) {
            const bool lastCol = col == m_cols - 1;
            const int w = lastCol ? std::max(0, RectWidth(r) - x) : m_colWidths[static_cast<size_t>(col)];
            // A pane not yet created still takes up its space, so the others get their final
            // places while the splitter is being filled.
            if (CWnd* pane = GetPane(row, col)) {
                RECT now{};
                pane->GetWindowRect(&now);
                // The window rectangle is in screen coordinates and must be converted before
                // comparing. A pane already in place is not moved again.
                ScreenToClient(&now);
                if (now.left != x || now.top != y || RectWidth(now) != w || RectHeight(now) != h)
                    pane->MoveWindow(x, y, w, h);
            }
            x += w + m_cxSplitterGap;
        }
        y += h + m_cySplitterGap;
    }
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

// This colour shows in the gaps between panes.
HBRUSH CSplitterWnd::BackgroundBrush() const { return GetSysColorBrush(COLOR_BTNFACE); }
