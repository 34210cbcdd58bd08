/*
 * Draws a label, an etched line or a picture, chosen by the type bits of the style, and tracks who
 * deletes the picture. SetBitmap leaves the new bitmap with the caller, AdoptBitmap goes through
 * SetBitmap and then takes ownership, and OnDestroy deletes a bitmap only while that ownership
 * holds. Background erasing draws nothing, so OnPaint fills the whole client area before anything
 * else.
 */
#include "platform/ui/Static.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"STATIC", text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    HBITMAP old = m_bitmap;
    m_bitmap = bitmap;
    m_ownsBitmap = false;  // a bitmap handed back is the caller's to delete
    // A picture static takes its picture's size, unless it centres the picture in itself.
    const DWORD style = m_hWnd ? GetStyle() : 0;
    // Before the window exists the style is 0, which is not SS_BITMAP, so no resize is tried.
    if ((style & SS_TYPEMASK) == SS_BITMAP && !(style & SS_CENTERIMAGE))
        if (auto surface = BitmapSurface(bitmap))
            SetWindowPos(nullptr, 0, 0, surface->Width(), surface->Height(), SWP_NOMOVE | SWP_NOZORDER);
    Invalidate();
    return old;
}

void CStatic::AdoptBitmap(HBITMAP bitmap)
{
    // Read before SetBitmap clears the flag. Adopting the same handle again must not delete it,
    // hence the comparison below.
    const bool ownedOld = m_ownsBitmap;
    HBITMAP old = SetBitmap(bitmap);
    if (ownedOld && old && old != bitmap)
        DeleteObject(old);
    m_ownsBitmap = true;
}

void CStatic::OnDestroy()
{
    if (m_ownsBitmap && m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = 0;
    m_ownsBitmap = false;
}

void CStatic::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    const ControlColors colors = AskControlColors(*this, dc, WM_CTLCOLORSTATIC, COLOR_STATIC, COLOR_STATICTEXT);
    dc.FillRect(&r, colors.brush);
    const DWORD style = GetStyle();
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_ETCHEDHORZ) {
        // Two rows one pixel high, shadow above highlight, give the engraved look.
        RECT top{r.left, r.top, r.right, r.top + 1}, bottom{r.left, r.top + 1, r.right, r.top + 2};
        dc.FillSolidRect(&top, GetSysColor(COLOR_BTNSHADOW));
        dc.FillSolidRect(&bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    if (type == SS_BITMAP) {
        if (auto surface = BitmapSurface(m_bitmap)) {
            HDC mem = CreateCompatibleDC(0);
            DC* m = DcFromHandle(mem);
            HGDIOBJ old = m->SelectObject(m_bitmap);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                // A picture larger than the control gets a negative offset and is cropped on both
                // sides: 40 wide in 30 gives x = -5.
                x = (RectWidth(r) - surface->Width()) / 2;
                y = (RectHeight(r) - surface->Height()) / 2;
            }
            dc.BitBlt(x, y, surface->Width(), surface->Height(), m, 0, 0, SRCCOPY);
            // The bitmap is selected out before its DC is deleted, since it outlives this paint.
            m->SelectObject(old);
            DeleteDC(mem);
        }
        return;
    }
    // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next character.
    UINT format = DT_NOPREFIX;
    if (type == SS_CENTER)
        format |= DT_CENTER;
    else if (type == SS_RIGHT)
        format |= DT_RIGHT;
    // Text labels wrap their words onto the lines below, as the device's do.
    if (style & SS_CENTERIMAGE)
        format |= DT_SINGLELINE | DT_VCENTER;
    else if (type != SS_LEFTNOWORDWRAP)
        format |= DT_WORDBREAK;
    const std::wstring text = GetWindowText();
    const COLORREF color = IsWindowEnabled() ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    // The handler's background mode and colour stand (a transparent label keeps the brush behind its text).
    dc.SetTextColor(color);
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r, format);
}

void CStatic::OnLButtonUp(UINT, POINT)
{
    if (GetStyle() & SS_NOTIFY)
        NotifyParentCommand(STN_CLICKED);
}
