/*
 * Makes the button owner-drawn and paints its frame, colour field and drop-down notch in one
 * routine. DrawItem reaches that routine when the system asks for a paint, SetColor directly
 * through a client DC, so both give the same picture from m_color.
 */
#include "shell/controls/ButtonColor.h"

#include "platform/gdi/SysColors.h"
#include "shell/controls/ControlPens.h"

void CButtonColor::PreSubclassWindow() { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }

void CButtonColor::SetColor(COLORREF color)
{
    m_color = color;
    // Before the window exists the colour is only stored; the first paint picks it up.
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    RECT r{};
    GetClientRect(&r);
    DrawSample(*dc, r);
}

void CButtonColor::DrawItem(DRAWITEMSTRUCT* dis)
{
    if (DC* dc = DcFromHandle(dis->hDC))
        DrawSample(*dc, dis->rcItem);
}

void CButtonColor::DrawSample(DC& dc, const RECT& r) const
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    dc.Draw3dRect(&r, RGB(255, 255, 255), GetSysColor(COLOR_3DDKSHADOW));
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.Draw3dRect(&inner, face, face);
    const RECT c{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    dc.FillSolidRect(&c, m_color);

    const ControlPens& pens = SharedControlPens();
    HGDIOBJ old = dc.SelectObject(pens.darkShadow);
    dc.MoveToEx(c.right - 1, c.top - 1);
    dc.LineTo(c.left - 1, c.top - 1);
    dc.LineTo(c.left - 1, c.bottom);
    dc.SelectObject(pens.white);
    dc.LineTo(c.right - 6, c.bottom);
    dc.LineTo(c.right - 6, c.bottom - 4);
    dc.LineTo(c.right, c.bottom - 4);
    dc.MoveToEx(c.right, c.top - 1);
    dc.LineTo(c.right, c.bottom - 3);
    dc.SelectObject(old);

    // The notch with its small triangle pointing down.
    const RECT notch{c.right - 5, c.bottom - 3, c.right + 1, c.bottom + 1};
    // For r = 0, 0, 40, 20, c ends at 37, 17, the notch covers x 32 to 37, and the triangle's rows
    // at y 15, 16 and 17 centre on x 35.
    dc.FillSolidRect(&notch, face);
    const struct {
        int row, left, width;
    } lines[] = {{c.bottom - 2, c.right - 4, 5}, {c.bottom - 1, c.right - 3, 3}, {c.bottom, c.right - 2, 1}};
    for (const auto& l : lines) {
        const RECT line{l.left, l.row, l.left + l.width, l.row + 1};
        dc.FillSolidRect(&line, RGB(0, 0, 0));
    }
}
