/*
 * Draws owner-drawn bitmap buttons in one shared routine, DrawImageButton, which the two classes
 * call with different layouts. It chooses an image from the item state, loads it, greys it if
 * needed, then paints face, edge, image, text and focus frame. Later steps paint over earlier
 * ones, so their order matters.
 */
#include "shell/controls/ImageButton.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/DialogTemplate.h"

#include <algorithm>

namespace {

enum class Layout { ImageOnly, ImageRightTextLeft };

// Draws `surface` at (x, y) clipped to `area`, or stretched into `area`.
void Blit(DC& dc, const Surface& surface, int x, int y, const RECT& area, bool stretch)
{
    HBITMAP bitmap = CreateBitmapFromSurface(surface);
    HDC mem = CreateCompatibleDC(0);
    DC* m = DcFromHandle(mem);
    HGDIOBJ old = m->SelectObject(bitmap);
    // The clip must not outlast the copy, or the text and focus frame drawn later would be cut to
    // the image area.
    dc.SaveDC();
    dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
    if (stretch)
        dc.StretchBlt(area.left, area.top, RectWidth(area), RectHeight(area), m, 0, 0, surface.Width(), surface.Height(),
                      SRCCOPY);
    else
        dc.BitBlt(x, y, surface.Width(), surface.Height(), m, 0, 0, SRCCOPY);
    dc.RestoreDC(-1);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    m->SelectObject(old);
    DeleteDC(mem);
    DeleteObject(bitmap);
}

void DrawImageButton(CImageButton& b, DRAWITEMSTRUCT* dis, Layout layout)
{
    DC* dcp = DcFromHandle(dis->hDC);
    if (!dcp)
        return;
    DC& dc = *dcp;
    const RECT r = dis->rcItem;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    const int bx = kImageButtonBorderX, by = kImageButtonBorderY;

    // Which image: pressed, disabled (or the normal one greyed), normal.
    UINT id = b.m_nNormalId;
    bool grey = false;
    if (pressed && b.m_nPressedId)
        id = b.m_nPressedId;
    // Disabled is tested after pressed and so wins when both are set; without an image of its own
    // it greys whichever one was chosen above.
    if (disabled) {
        if (b.m_nDisabledId)
            id = b.m_nDisabledId;
        else
            grey = true;
    }
    Surface image;
    if (HBITMAP loaded = LoadResourceBitmap(id)) {
        if (auto s = BitmapSurface(loaded))
            image = *s;
        DeleteObject(loaded);
    }
    const uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
    // Pixels whose x + y is even take the face colour: (0, 0), (2, 0) and (1, 1), but not (1, 0).
    if (grey)
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if ((x + y) % 2 == 0)
                    image.Row(y)[x] = face;

    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, r, pressed);
    // A pressed button moves image and text one pixel right and down; the edge stays put.
    const int shift = pressed ? 1 : 0;

    if (!image.Empty()) {
        if (b.m_bStretch) {
            RECT area = InflatedRect(r, -3 * bx, -3 * by);
            Blit(dc, image, 0, 0, OffsetRectBy(area, shift * bx, shift * by), true);
        } else {
            const RECT area = InflatedRect(r, -2 * bx, -2 * by);
            const DWORD style = b.GetStyle();
            // Both masks cover two style bits, and neither bit or both bits mean centred. On a
            // button 60 wide the area runs from 2 to 58, so an image 20 wide starts at 2 + (56 -
            // 20) / 2 = 20.
            const DWORD h = style & BS_CENTER, v = style & BS_VCENTER;
            int x, y;
            if (layout == Layout::ImageRightTextLeft)
                x = area.right - image.Width();
            else if (h == BS_LEFT)
                x = area.left;
            else if (h == BS_RIGHT)
                x = area.right - image.Width();
            else
                x = area.left + (RectWidth(area) - image.Width()) / 2;
            if (v == BS_TOP)
                y = area.top;
            else if (v == BS_BOTTOM)
                y = area.bottom - image.Height();
            else
                y = area.top + (RectHeight(area) - image.Height()) / 2;
            Blit(dc, image, x + shift * bx, y + shift * by, area, false);
        }
    }
    if (layout == Layout::ImageRightTextLeft) {
        const std::wstring text = b.GetWindowText();
        dc.SelectObject(b.GetFont());
        DrawText(dc, text, RECT{r.left + 3 + shift * bx, r.top + shift * by, r.right, r.bottom + shift * by},
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                 GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    if (dis->itemState & ODS_FOCUS) {
        RECT f = layout == Layout::ImageRightTextLeft ? InflatedRect(r, -1, -1) : InflatedRect(r, -3, -3);
        dc.DrawFocusRect(&f);
    }
}

} // namespace

// BS_OWNERDRAW replaces the whole type field; without it the system would not ask for DrawItem.
void CImageButton::PreSubclassWindow() { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }

void CImageButton::DrawItem(DRAWITEMSTRUCT* dis) { DrawImageButton(*this, dis, Layout::ImageOnly); }

void CImageButtonEx::DrawItem(DRAWITEMSTRUCT* dis) { DrawImageButton(*this, dis, Layout::ImageRightTextLeft); }
