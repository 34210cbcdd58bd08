// What the engine draws itself: the frame, the scale bar, the north arrow and the
// position arrow.
#include <cmath>

#include "mapview/engine/Graph.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

constexpr UINT IDS_NORTH = 186;

// White gives black and black gives white, so the scale bar and the north arrow stand out on
// either ground.
COLORREF Inverse(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

}  // namespace

void CGraph::DrawFrame(DC& dc) const
{
    if (!par_) return;
    const RECT r = par_->GetClientRect();
    HPEN pen = CreatePen(PS_NULL, 1, par_->GetBackColor());
    HBRUSH brush = CreateSolidBrush(par_->GetBackColor());
    HGDIOBJ oldPen = dc.SelectObject(pen), oldBrush = dc.SelectObject(brush);
    // A null pen draws the rectangle one pixel smaller: cover the edges too.
    dc.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
    // Both objects leave the DC before they are deleted, since GDI does not delete a pen or brush
    // that is still selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws a bar of fixed length, 100 pixels, and writes above it the ground distance those pixels
// cover at the current scale.
void CGraph::DrawScaleBar(DC& dc) const
{
    if (!par_) return;
    const RECT r = par_->GetClientRect();
    const COLORREF c = Inverse(par_->GetBackColor());
    const int xR = r.right - 2, xL = xR - 100, yB = r.bottom - 28;
    const COLORREF oldText = dc.SetTextColor(c);
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ oldPen = dc.SelectObject(pen);
    // The middle of the 6 pixel end ticks: with yB = 572 the sum is 1151, its half 575.5, cut to
    // 575.
    const int yM = static_cast<int>((2.0 * yB + 6 + 1) * 0.5);
    dc.MoveToEx(xL, yB);
    dc.LineTo(xL, yB + 6);
    dc.MoveToEx(xR, yB);
    dc.LineTo(xR, yB + 6);
    dc.MoveToEx(xL, yM);
    dc.LineTo(xR, yM);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    HFONT font = CreatePointFont(90, L"Arial");
    HGDIOBJ oldFont = dc.SelectObject(font);
    // The scale is ground length per pixel: 0.004 reads "0.40m", 0.04 reads "4.0m" and 2.5 reads
    // "250m", with fewer decimals as the length grows.
    const double length = 100 * par_->GetScale();
    const std::wstring text = length < 1.0 ? FormatW(L"%.2fm", length)
                              : length < 5.0 ? FormatW(L"%.1fm", length)
                                             : FormatW(L"%.0fm", length);
    RECT box{xL, yB - 18, xR, yB};
    dc.DrawText(text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.SetTextColor(oldText);
    DeleteObject(font);
    DeleteObject(pen);
}

// Draws the arrow as two mirrored triangles that share the edge at r.right - 18. The right one is
// filled blue and the left one with the brush the caller had in the DC.
void CGraph::DrawNorthArrow(DC& dc) const
{
    if (!par_) return;
    const RECT r = par_->GetClientRect();
    const COLORREF c = Inverse(par_->GetBackColor());
    HFONT font = CreateFont(28, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ oldFont = dc.SelectObject(font);
    const COLORREF oldText = dc.SetTextColor(c);
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ oldPen = dc.SelectObject(pen);
    HBRUSH blue = CreateSolidBrush(RGB(38, 98, 222));
    HGDIOBJ oldBrush = dc.SelectObject(blue);
    const POINT right[3] = {{r.right - 18, 2}, {r.right - 6, 38}, {r.right - 18, 26}};
    dc.Polygon(right, 3);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const std::wstring north = LoadStringW(IDS_NORTH);
    RECT box{r.right - 30, r.top + 40, r.right - 2, r.top + 72};
    dc.DrawText(north.c_str(), -1, &box, DT_CENTER);
    dc.SetBkMode(oldMode);
    // Must come before the left half is drawn: with the blue brush still selected both halves
    // would look the same.
    dc.SelectObject(oldBrush);
    const POINT left[3] = {{r.right - 18, 2}, {r.right - 18, 26}, {r.right - 30, 38}};
    dc.Polygon(left, 3);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.SetTextColor(oldText);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(blue);
}

// Shows the direction of travel from the last two distinct positions. The arrow is drawn in
// NOT-XOR and its four points stay in arrow_, so the next call can erase it by drawing it again.
void CGraph::DrawPositionArrow(DC& dc, const GraphPoint& p, bool redraw)
{
    if (!par_) return;
    // A position the coordinate system could not compute has no place on the screen.
    if (!std::isfinite(p.dCoorx) || !std::isfinite(p.dCoory)) return;
    // The first two positions are only stored, so an arrow appears at the third call at the
    // earliest.
    if (history_.size() < 2) {
        history_.push_back(p);
        return;
    }
    const GraphPoint& last = history_.back();
    if (std::fabs(p.dCoorx - last.dCoorx) < 0.0001 && std::fabs(p.dCoory - last.dCoory) < 0.0001) return;
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(136, 0, 0));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    auto outline = [&](const std::vector<POINT>& pts) {
        dc.MoveToEx(pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i) dc.LineTo(pts[i].x, pts[i].y);
        dc.LineTo(pts[0].x, pts[0].y);
    };
    if (arrow_.size() == 4) outline(arrow_);  // takes the last arrow away
    // Both are copies because history_ is replaced just below. A redraw uses the stored pair again
    // and does not add p; otherwise the older position drops out and p becomes the newest.
    const GraphPoint previous = redraw ? history_[0] : history_[1];
    const GraphPoint current = redraw ? history_[1] : p;
    history_ = {previous, current};
    const double dN = current.dCoorx - previous.dCoorx, dE = current.dCoory - previous.dCoory;
    // Two far positions may differ by more than a double holds: no direction then.
    if ((std::fabs(dN) < 1e-6 && std::fabs(dE) < 1e-6) || !std::isfinite(dN) || !std::isfinite(dE)) {
        // With no arrow drawn there must be none remembered, or the next call would draw the old
        // outline instead of erasing it.
        arrow_.clear();
    } else {
        // dCoorx is the northing, so this is the travel angle counted from east, turned by half a
        // circle to point back from the tip to the barbs.
        double a = std::atan2(dN, dE) + 3.1415926535897;
        if (a < 0) a += 6.2831853071794;
        // The barbs follow a rotated map as the tip does.
        if (par_->GetRotateUse()) a -= par_->GetRotateAngle() * 3.1415926535897 / 180;
        const double d = std::hypot(dE, dN);
        POINT c{}, t{};
        par_->WorldToScreenPt(current, c);
        // Makes the step from the position to the tip 30 pixels long at any speed: at scale 0.5
        // and d = 5, k is 3, so the tip lies 15 ground units ahead.
        const double k = par_->GetScale() / d * 30;
        par_->WorldToScreenPt(GraphPoint{current.dCoorx + dN * k, current.dCoory + dE * k, 0}, t);
        // The barbs are 50 pixels long and open 0.3 radians to each side. Going due east on an
        // unrotated map, a is pi, and b1 lies 47 pixels left of the tip and 15 above it. The y
        // term is subtracted because screen y grows downwards.
        const POINT b1{t.x + static_cast<int>(std::cos(a - 0.3) * 50 + 0.5), t.y - static_cast<int>(std::sin(a - 0.3) * 50 + 0.5)};
        const POINT b2{t.x + static_cast<int>(std::cos(a + 0.3) * 50 + 0.5), t.y - static_cast<int>(std::sin(a + 0.3) * 50 + 0.5)};
        // The current position c comes between the barbs as the notch of the arrow head, 30 pixels
        // behind the tip where the barbs reach back about 48.
        arrow_ = {t, b1, c, b2};
        outline(arrow_);
    }
    dc.SelectObject(oldPen);
    DeleteObject(pen);
    dc.SetROP2(oldRop);
}
