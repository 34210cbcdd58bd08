/*
 * Implements push, check, radio, group box and owner-drawn buttons in one class, choosing
 * behaviour by the type bits of the window style. A mouse press takes the capture, moves update
 * m_pressed, and a release inside the button ends in Click, which the space key and BM_CLICK also
 * reach. Click updates m_check for the automatic types and then notifies the parent. State changes
 * only invalidate the window; OnPaint draws from the current state.
 */
#include "platform/ui/Button.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"BUTTON", text, style, rect, parent, id);
}

// The types are consecutive numbers, not flags, so they are compared whole; a bit test would
// confuse types that share bits.
bool CButton::IsCheckKind() const
{
    const UINT t = GetButtonStyle();
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

bool CButton::IsRadioKind() const
{
    const UINT t = GetButtonStyle();
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// Stores the value without a range check and does not notify the parent; an unchanged value causes
// no repaint.
void CButton::SetCheck(int check)
{
    if (m_check == check)
        return;
    m_check = check;
    Invalidate();
}

// Replaces the type bits alone, so flags such as WS_GROUP and WS_TABSTOP survive, as does the
// check state.
void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((GetStyle() & ~BS_TYPEMASK) | (style & BS_TYPEMASK)));
    if (redraw)
        Invalidate();
}

void CButton::UncheckGroupSiblings()
{
    // The group runs from the nearest WS_GROUP control at or before this one to the next WS_GROUP.
    HWND parent = ::GetParent(m_hWnd);
    const auto siblings = ::GetChildWindows(parent);
    size_t me = 0;
    while (me < siblings.size() && siblings[me] != m_hWnd)
        ++me;
    if (me == siblings.size())
        return;
    // Walks back to the group's first control, or to the first child if none has WS_GROUP. For
    // children A (group), B, C, D (group) and this one at C, first ends at A and the loop below
    // stops at D.
    size_t first = me;
    while (first > 0 && !(::GetWindowLongW(siblings[first], GWL_STYLE) & WS_GROUP))
        --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (::GetWindowLongW(siblings[i], GWL_STYLE) & WS_GROUP))
            break;
        // Gives null for siblings that are not CButton objects, so labels or edit fields inside
        // the group are passed over.
        auto* b = dynamic_cast<CButton*>(CWnd::FromHandle(siblings[i]));
        if (b && b != this && b->GetButtonStyle() == BS_AUTORADIOBUTTON)
            b->SetCheck(BST_UNCHECKED);
    }
}

// The non-automatic types keep their state here, leaving it to the parent to call SetCheck when it
// gets BN_CLICKED.
void CButton::Click()
{
    const UINT t = GetButtonStyle();
    if (t == BS_AUTOCHECKBOX)
        SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (t == BS_AUTO3STATE)
        SetCheck((m_check + 1) % 3);
    else if (t == BS_AUTORADIOBUTTON) {
        UncheckGroupSiblings();
        SetCheck(BST_CHECKED);
    }
    // Sent last, so a parent that reads the check state in its handler sees the new value.
    NotifyParentCommand(BN_CLICKED);
}

bool CButton::OnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result)
{
    switch (msg) {
    case BM_GETCHECK:
        result = m_check;
        return true;
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        result = 0;
        return true;
    case BM_CLICK:
        Click();
        result = 0;
        return true;
    default:
        return false;
    }
}

// Records that the base version ran, which OnChildNotify takes to mean that nothing was drawn.
void CButton::DrawItem(DRAWITEMSTRUCT*) { m_baseDrawItem = true; }

// Clears the flag, calls DrawItem and returns FALSE if the base version set it. An override that
// calls the base version is therefore also reported as not having drawn.
BOOL CButton::OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return FALSE;
    m_baseDrawItem = false;
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return m_baseDrawItem ? FALSE : TRUE;
}

void CButton::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    const UINT type = GetButtonStyle();
    const bool enabled = IsWindowEnabled();
    const bool focused = ::GetFocus() == m_hWnd;
    dc.SelectObject(GetFont());

    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (m_pressed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (focused ? ODS_FOCUS : 0);
        dis.hwndItem = m_hWnd;
        dis.hDC = paint.Handle();
        dis.rcItem = r;
        // The structure lives on this stack frame, which works because SendMessage returns only
        // after the parent has handled it. Without a parent nothing is drawn.
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }

    const std::wstring text = GetWindowText();
    const COLORREF textColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        RECT edge = r;
        if (type == BS_DEFPUSHBUTTON) {
            dc.FrameRect(&r, GetSysColorBrush(COLOR_WINDOWFRAME));
            // The default button's dark frame takes the outermost pixel, so the 3-D edge moves in
            // by one.
            edge = InflatedRect(r, -1, -1);
        }
        DrawEdge3d(dc, edge, m_pressed);
        // The caption shifts one pixel right and down with the pressed look.
        RECT tr = m_pressed ? OffsetRectBy(r, 1, 1) : r;
        DrawText(dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, textColor);
        if (focused) {
            RECT f = InflatedRect(edge, -3, -3);
            dc.DrawFocusRect(&f);
        }
        return;
    }

    const ControlColors colors = AskControlColors(*this, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNTEXT);
    dc.FillRect(&r, colors.brush);
    // A disabled button is grey whatever text colour AskControlColors returned.
    const COLORREF labelColor = enabled ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    if (type == BS_GROUPBOX) {
        const int h = LineHeight(dc);
        // The frame starts half a text line down so the caption sits across its top edge: with h =
        // 16 it begins at r.top + 8.
        RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
        dc.Draw3dRect(&frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        // A second rectangle one pixel inside, with the two colours swapped, makes the frame look
        // like an engraved groove.
        RECT inner = InflatedRect(frame, -1, -1);
        dc.Draw3dRect(&inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        if (!text.empty()) {
            // Painted over the frame to open a gap for the caption. It is 4 pixels wider than the
            // text, and the 2-pixel offset below leaves a margin on both sides.
            RECT label{r.left + 6, r.top, r.left + 10 + TextWidth(dc, text), r.top + h};
            dc.FillRect(&label, colors.brush);
            DrawText(dc, text, OffsetRectBy(label, 2, 0), DT_LEFT | DT_NOPREFIX, labelColor);
        }
        return;
    }
    // Check box or radio button: the mark at the left, vertically centred.
    const int box = 13;
    // In a control 20 pixels high the 13-pixel mark starts 3 pixels down.
    const int top = r.top + (RectHeight(r) - box) / 2;
    RECT mark{r.left, top, r.left + box, top + box};
    if (IsRadioKind())
        DrawRadioMark(dc, mark, m_check == BST_CHECKED, enabled);
    else
        DrawCheckMark(dc, mark, m_check != BST_UNCHECKED, enabled);
    RECT tr{r.left + box + 4, r.top, r.right, r.bottom};
    DrawText(dc, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, labelColor);
    if (focused) {
        // Hugs the caption rather than the whole control, and is cut at the right edge when the
        // caption is too long.
        RECT f{tr.left - 1, tr.top + 1, std::min<LONG>(tr.right, tr.left + TextWidth(dc, text) + 2), tr.bottom - 1};
        dc.DrawFocusRect(&f);
    }
}

void CButton::OnLButtonDown(UINT, POINT)
{
    if (GetButtonStyle() == BS_GROUPBOX)
        return;
    m_pressed = true;
    // With the capture, moves and the release still arrive when the pointer leaves the button; the
    // other mouse handlers also use it as proof that the press began here.
    SetCapture();
    // An owner-drawn button takes the focus only if it has WS_TABSTOP; the other types that get
    // here always take it.
    if (GetStyle() & WS_TABSTOP || GetButtonStyle() != BS_OWNERDRAW)
        SetFocus();
    Invalidate();
}

// While captured, m_pressed follows the pointer: dragging out raises the button and dragging back
// presses it again.
void CButton::OnMouseMove(UINT, POINT pt)
{
    if (::GetCapture() != m_hWnd)
        return;
    RECT r{};
    GetClientRect(&r);
    const bool inside = PtInRect(r, pt);
    if (inside != m_pressed) {
        m_pressed = inside;
        Invalidate();
    }
}

void CButton::OnLButtonUp(UINT, POINT pt)
{
    if (::GetCapture() != m_hWnd)
        return;
    ::ReleaseCapture();
    RECT r{};
    GetClientRect(&r);
    // Read before m_pressed is cleared. Releasing outside the button cancels the click.
    const bool click = m_pressed && PtInRect(r, pt);
    m_pressed = false;
    Invalidate();
    // Click comes last, once capture and pressed state are settled, because it runs the parent's
    // handler.
    if (click)
        Click();
}

void CButton::OnKeyDown(UINT vk, UINT, UINT)
{
    if (vk == VK_SPACE && GetButtonStyle() != BS_GROUPBOX)
        Click();
}

// Losing the focus during a press cancels it: with the capture gone, the later release fails the
// test in OnLButtonUp and does not click. The repaint also removes the focus rectangle.
void CButton::OnKillFocus(CWnd*)
{
    if (m_pressed && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_pressed = false;
    }
    Invalidate();
}
