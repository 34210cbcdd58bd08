/*
 * Shows a button with an optional bitmap, a text and an arrow, and opens a popup menu when tapped.
 * OnLButtonDown opens the menu if SetMenu loaded one; otherwise the button works as a plain push
 * button. m_menuShowing marks the time the menu is up and m_pressed a plain press, which a move
 * off the button, a lift or a loss of focus ends through Release.
 */
#include "shell/controls/MenuButton.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Frame.h"

CMenuButton::CMenuButton()
{
    // With no main window yet the target stays 0, and the menu reports to the button's parent
    // instead.
    CWnd* main = AfxGetMainWnd();
    m_target = main ? main->GetSafeHwnd() : 0;
    GetObject(GetStockObject(SYSTEM_FONT), sizeof m_logFont, &m_logFont);
    m_logFont.lfWeight = 540;
    m_menuFont = CreateFontIndirect(&m_logFont);
}

CMenuButton::~CMenuButton()
{
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    DeleteObject(m_menuFont);
}

void CMenuButton::PreSubclassWindow() { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }

BOOL CMenuButton::SetMenu(UINT menuId)
{
    // The old menu goes first, so a failed load leaves none and the button becomes a plain one.
    m_menu.DestroyMenu();
    m_menuAttached = m_menu.LoadMenu(menuId) != FALSE;
    return m_menuAttached ? TRUE : FALSE;
}

void CMenuButton::DrawItem(DRAWITEMSTRUCT* dis)
{
    DC* dcp = DcFromHandle(dis->hDC);
    if (!dcp)
        return;
    DC& dc = *dcp;
    const RECT r = dis->rcItem;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(&r, GetSysColorBrush(COLOR_BTNSHADOW));
    dc.SelectObject(m_menuFont);

    int textLeft = r.left;
    if (m_bitmapId) {
        if (HBITMAP bitmap = LoadResourceBitmap(m_bitmapId)) {
            if (auto s = BitmapSurface(bitmap)) {
                HDC mem = CreateCompatibleDC(0);
                DC* m = DcFromHandle(mem);
                HGDIOBJ old = m->SelectObject(bitmap);
                dc.BitBlt(2, 2, s->Width(), s->Height(), m, 0, 0, SRCCOPY);
                m->SelectObject(old);
                DeleteDC(mem);
                // A bitmap 16 wide puts textLeft at 18, and left-aligned text at 21.
                textLeft = 2 + s->Width();
            }
            DeleteObject(bitmap);
        }
    }
    const RECT zone{r.right - kArrowZone, r.top, r.right, r.bottom};
    RECT textArea{m_bLeftAlign ? textLeft + 3 : textLeft, r.top, zone.left, r.bottom};
    DrawText(dc, GetWindowText(), textArea,
             (m_bLeftAlign ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
             GetSysColor(disabled ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    if (m_menuShowing) {
        DrawEdge3d(dc, zone, true);
    } else {
        const RECT shadow{zone.left, r.top + 1, zone.left + 1, r.bottom - 1};
        const RECT light{zone.left + 1, r.top + 1, zone.left + 2, r.bottom - 1};
        dc.FillSolidRect(&shadow, GetSysColor(COLOR_BTNSHADOW));
        dc.FillSolidRect(&light, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    // Rows of 7, 5, 3 and 1 pixels, centred in the arrow zone.
    const int cx = zone.left + kArrowZone / 2, top = (r.top + r.bottom) / 2 - 2;
    DrawDownTriangle(dc, cx, top, 4, GetSysColor(COLOR_WINDOWTEXT));
}

void CMenuButton::OnLButtonDown(UINT flags, POINT pt)
{
    if (m_menuShowing) {
        m_menuShowing = false;  // the tap that closed the menu does not open it again
        return;
    }
    RECT client{};
    GetClientRect(&client);
    if (!m_menuAttached || !PtInRect(client, pt)) {
        m_pressed = true;
        CButton::OnLButtonDown(flags, pt);
        return;
    }
    CMenu* popup = m_menu.GetSubMenu(0);
    if (!popup)
        return;
    m_menuShowing = true;
    // Repainted at once so that the arrow zone looks sunken while the menu is up, as
    // TrackPopupMenu does not return until it closes.
    Invalidate();
    UpdateWindow();
    RECT screen = client;
    ClientToScreen(&screen);
    CWnd* target = FromHandle(m_target);
    if (!target || !::IsWindow(m_target))
        target = GetParent();
    // For a button from 200 to 230 on the screen, the menu ends at 200 when opened upward, else
    // starts at 229, over the last pixel row.
    if (m_bPopupUp)
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, screen.left, screen.top, target);
    else
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, screen.left, screen.bottom - 1, target);
    m_menuShowing = false;
    // The button may have been destroyed while the menu was open.
    if (m_hWnd)
        Invalidate();
}

void CMenuButton::Release()
{
    m_pressed = false;
    // Capture held by another window is left alone.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    Invalidate();
}

void CMenuButton::OnMouseMove(UINT flags, POINT pt)
{
    if (m_pressed) {
        POINT screen = pt;
        ClientToScreen(&screen);
        // Once off the button the press is dropped, and coming back with the stylus still down
        // does not revive it.
        if (::WindowFromPoint(screen) != m_hWnd) {
            Release();
            return;
        }
    }
    CButton::OnMouseMove(flags, pt);
}

void CMenuButton::OnLButtonUp(UINT flags, POINT pt)
{
    // Read first, because a click handler that moves the focus clears m_pressed through
    // OnKillFocus.
    const bool wasPressed = m_pressed;
    CButton::OnLButtonUp(flags, pt);  // clicks when the stylus is lifted on the button
    if (wasPressed)
        Release();
}

void CMenuButton::OnKillFocus(CWnd* next)
{
    if (m_pressed)
        Release();
    CButton::OnKillFocus(next);
}
