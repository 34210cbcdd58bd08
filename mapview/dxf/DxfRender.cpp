// How each entity draws itself through the view transform.
#include <algorithm>
#include <cmath>

#include "mapview/dxf/DxfEntities.h"
#include "mapview/dxf/DxfPainter.h"
#include "mapview/dxf/DxfTables.h"
#include "mapview/view/GraphPar.h"
#include "shell/drawing/DrawHelpers.h"

// Remembers the pen and brush already selected in the DC, so the destructor can put them back
// before it deletes the cached ones.
DxfPainter::DxfPainter(DC& dc, const GraphPar& view) : dc_(dc), view_(view)
{
    oldPen_ = dc_.GetCurrentObject(OBJ_PEN);
    oldBrush_ = dc_.GetCurrentObject(OBJ_BRUSH);
}

DxfPainter::~DxfPainter()
{
    // The old objects go back first because GDI does not delete a pen or brush that is still
    // selected into a DC; deleting first would leak the one in use.
    dc_.SelectObject(oldPen_);
    dc_.SelectObject(oldBrush_);
    for (auto& [color, pen] : pens_) DeleteObject(pen);
    for (auto& [color, brush] : brushes_) DeleteObject(brush);
}

void DxfPainter::UsePen(COLORREF color)
{
    // operator[] adds a null handle for a colour not seen before, so a pen is created once per
    // colour and reused for the painter's life. A failed CreatePen leaves null behind, and the
    // next call with that colour tries again.
    HPEN& pen = pens_[color];
    if (!pen) pen = CreatePen(PS_SOLID, 1, color);
    dc_.SelectObject(pen);
}

// Stock objects belong to the system, so this pen stays out of pens_ and is not deleted.
void DxfPainter::UseNullPen() { dc_.SelectObject(GetStockObject(NULL_PEN)); }

void DxfPainter::UseBrush(COLORREF color)
{
    HBRUSH& brush = brushes_[color];
    if (!brush) brush = CreateSolidBrush(color);
    dc_.SelectObject(brush);
}

void DxfPainter::UseHollowBrush() { dc_.SelectObject(GetStockObject(HOLLOW_BRUSH)); }

namespace {

constexpr double kDegToRad = 0.01745329251994278;

POINT Screen(const GraphPar& v, double north, double east)
{
    POINT p{};
    int x = 0, y = 0;
    v.WorldToScreen(north, east, x, y);
    p.x = x;
    p.y = y;
    return p;
}

POINT Screen(const GraphPar& v, const DxfPoint& p) { return Screen(v, p.north, p.east); }

// Edges are 64-bit so callers can pass sums beyond int. The client's right and bottom are
// exclusive: with a client of 0 to 480, a box starting at 480 misses, while one ending at 0 still
// counts as touching.
bool BoxMissesClient(const GraphPar& v, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const RECT c = v.GetClientRect();
    return right < c.left || left >= c.right || bottom < c.top || top >= c.bottom;
}

}  // namespace

// False means the layer is hidden, and color is then left unset, so callers must return before
// using it. Index 256 takes the layer's colour; with no layer it reads palette entry 256, which is
// white.
bool CDxfEntity::ResolveColor(COLORREF& color) const
{
    int index = colorIndex;
    if (layer) {
        if (layer->IsHidden()) return false;
        if (index == 256) index = layer->colorIndex;
    }
    // An index that is still outside the palette draws in the default colour.
    color = (index >= 0 && index <= 256) ? DxfColorPalette(index) : DxfColorPalette(7);
    // An entity in exactly the background colour is inverted: white on white, 0xFFFFFF, becomes
    // 0x000000.
    if (view && color == view->GetBackColor()) color ^= 0xFFFFFF;
    return true;
}

// Draws a single entity with a painter of its own; the pens and brushes made for it are released
// on return. The overload taking a painter lets several entities share one cache.
void CDxfEntity::Draw(DC& dc) const
{
    if (!view) return;
    DxfPainter painter(dc, *view);
    Draw(painter);
}

void CDxfLine::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    p.UsePen(color);
    const POINT a = Screen(*view, start), b = Screen(*view, end);
    p.dc().MoveToEx(a.x, a.y);
    p.dc().LineTo(b.x, b.y);
}

void CDxfPoint::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    const POINT a = Screen(*view, location);
    if (view->PtInClient(a.x, a.y)) p.dc().SetPixel(a.x, a.y, color);
}

RECT CDxfCircle::ScreenBox(const GraphPar& v) const
{
    // The box about the centre's pixel, so a rotated map keeps the circle round.
    const POINT c = Screen(v, centre);
    const int r = v.LengthToPixels(radius);
    // Widened before the sum, since a centre far off screen plus a large radius can pass the int
    // range: 2000000000 + 500000000 would overflow. The clamp then brings the edge back to a value
    // LONG can hold.
    const int64_t left = int64_t(c.x) - r, right = int64_t(c.x) + r;
    const int64_t top = int64_t(c.y) - r, bottom = int64_t(c.y) + r;
    auto clamp = [](int64_t x) { return static_cast<LONG>(std::clamp<int64_t>(x, -2000000000, 2000000000)); };
    return RECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

void CDxfCircle::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    const RECT box = ScreenBox(*view);
    if (BoxMissesClient(*view, box.left, box.top, box.right, box.bottom)) return;
    p.UsePen(color);
    // Ellipse fills its inside with the current brush, so without the hollow one a circle would
    // cover what lies beneath it.
    p.UseHollowBrush();
    p.dc().Ellipse(box.left, box.top, box.right, box.bottom);
}

void CDxfArc::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    const RECT box = ScreenBox(*view);
    if (BoxMissesClient(*view, box.left, box.top, box.right, box.bottom)) return;
    // Angles are degrees from east towards north: with radius 10, angle 0 gives the point 10 east
    // of the centre and angle 90 the point 10 north. Both ends pass through the view transform, so
    // they follow a rotated map.
    const double s = startAngle * kDegToRad, e = endAngle * kDegToRad;
    const POINT a = Screen(*view, centre.north + radius * std::sin(s), centre.east + radius * std::cos(s));
    const POINT b = Screen(*view, centre.north + radius * std::sin(e), centre.east + radius * std::cos(e));
    DrawEllipsePixels(p.dc(), box, a, b, color);
}

void CDxfEllipse::Draw(DxfPainter& p) const
{
    COLORREF color;
    // Written as !(semiMajor > 0) so that NaN is refused along with zero and negatives; the loop
    // below divides by semiMajor.
    if (!view || !(semiMajor > 0) || !ResolveColor(color)) return;
    DxfExtent e;
    Measure(e);
    // All four corners of the extent are mapped, because on a rotated map any of them may become
    // the leftmost or topmost on screen.
    const POINT c1 = Screen(*view, e.maxNorth, e.minEast), c2 = Screen(*view, e.minNorth, e.maxEast);
    const POINT c3 = Screen(*view, e.maxNorth, e.maxEast), c4 = Screen(*view, e.minNorth, e.minEast);
    const int64_t left = std::min({c1.x, c2.x, c3.x, c4.x}), right = std::max({c1.x, c2.x, c3.x, c4.x});
    const int64_t top = std::min({c1.y, c2.y, c3.y, c4.y}), bottom = std::max({c1.y, c2.y, c3.y, c4.y});
    if (BoxMissesClient(*view, left, top, right, bottom)) return;

    const double a = semiMajor, b = semiMinor;
    // Fine enough to leave no gaps when zoomed in, coarse enough to stay bounded.
    double step = std::min(0.2, view->GetScale());
    // Caps the loop at about kMaxSteps rounds however large the ellipse is; a scale of 0 also ends
    // up here, as the quotient is then infinite.
    if (2 * a / step > kMaxSteps) step = 2 * a / kMaxSteps;
    const double s = std::sin(axisAngle), c = std::cos(axisAngle);
    // Walks t along the major axis and sets one pixel on either side at half-width h, from h² = b²
    // - (t·b/a)². With a = 5, b = 3 and t = 4, q is 9 - 5.76 = 3.24 and h is 1.8. The axis angle
    // is in radians from north towards east, unlike the arc's angles.
    for (double t = -a; t < a; t += step) {
        const double q = b * b - (t * b / a) * (t * b / a);
        // Rounding near the tips can push q just below zero, where sqrt would give NaN.
        const double h = q > 0 ? std::sqrt(q) : 0.0;
        const POINT p1 = Screen(*view, centre.north + c * t + s * h, centre.east + s * t - c * h);
        const POINT p2 = Screen(*view, centre.north + c * t - s * h, centre.east + s * t + c * h);
        p.dc().SetPixel(p1.x, p1.y, color);
        p.dc().SetPixel(p2.x, p2.y, color);
    }
}

UINT CDxfText::AlignmentFor(int32_t v, int32_t h)
{
    // Packs both codes into one switch value: v = 2 and h = 1 give 0x201, top and centred. A pair
    // without a case falls to bottom left, as 0 and 0 do.
    switch (v * 256 + h) {
    case 0x100: return TA_BOTTOM | TA_LEFT;
    case 0x101: return TA_BOTTOM | TA_CENTER;
    case 0x102: return TA_BOTTOM | TA_RIGHT;
    case 0x200: case 0x300: return TA_TOP | TA_LEFT;
    case 0x201: case 0x301: return TA_TOP | TA_CENTER;
    case 0x202: case 0x302: return TA_TOP | TA_RIGHT;
    case 1: return TA_BOTTOM | TA_CENTER;
    case 2: case 4: return TA_TOP | TA_LEFT;
    default: return TA_BOTTOM | TA_LEFT;
    }
}

void CDxfText::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view) return;
    // Mirroring flags are ignored: the text is drawn unmirrored at its own anchor.
    const POINT anchor = Screen(*view, first);
    if (!view->PtInClient(anchor.x, anchor.y) || !ResolveColor(color)) return;
    DC& dc = p.dc();
    double textHeight = height;
    if (textStyle && textHeight < 0.0001) textHeight = textStyle->fixedHeight;
    // A negative height asks CreateFont for character height rather than cell height. The pixel
    // length is scaled by dpi / 72, so 12 at 96 dpi gives -16.
    const int fontHeight = -MulDiv(view->LengthToPixels(textHeight), dc.GetDeviceCaps(LOGPIXELSY), 72);
    const int absHeight = std::abs(fontHeight);
    // Leaves before any font is made. This also catches MulDiv's overflow result of -1, which
    // becomes an absolute height of 1.
    if (absHeight < 2) return;
    const double widthValue = absHeight * widthFactor * 0.5;
    // Converting NaN or an out-of-range double to int is undefined, hence the check and the clamp.
    // Width 0 lets GDI choose the width that suits the height.
    const int width = std::isfinite(widthValue) ? static_cast<int>(std::clamp(widthValue, 0.0, 1e6)) : 0;
    const double escValue = rotation * 10 + 5;
    // Font angles are tenths of a degree; 36000 is ten full turns, so the remainder keeps the
    // direction and fits an int.
    const int escapement = std::isfinite(escValue) ? static_cast<int>(std::fmod(escValue, 36000.0)) : 0;
    HFONT font = CreateFont(fontHeight, width, escapement, escapement, 0, 0, 0, 0, 0, 4, 0, 3, 0, L"Times New Roman");
    HGDIOBJ oldFont = dc.SelectObject(font);
    const COLORREF oldColor = dc.SetTextColor(color);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    SIZE size{};
    // Measured only after the font is selected, since the extent depends on it; the clip rectangle
    // is built from this size.
    dc.GetTextExtentExPoint(text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size);
    const UINT oldAlign = dc.SetTextAlign(AlignmentFor(vJustify, hJustify));
    const int64_t cx = size.cx, cy = size.cy;
    auto clamp = [](int64_t x) { return static_cast<LONG>(std::clamp<int64_t>(x, -2000000000, 2000000000)); };
    const RECT clip{clamp(anchor.x - 3 * cx), clamp(anchor.y - 3 * cy), clamp(anchor.x + 3 * cx),
                    clamp(anchor.y + 3 * cy)};
    dc.ExtTextOut(anchor.x, anchor.y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()));
    // The DC's state is put back before the next entity draws, and the font must be deselected
    // before DeleteObject can free it.
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectObject(oldFont);
    DeleteObject(font);
}

void CDxfSolid::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    // Corners 2 and 3 are swapped because they are stored in zigzag order; taken as stored, the
    // outline would cross itself like a bow tie.
    const POINT pts[4] = {Screen(*view, corners[0]), Screen(*view, corners[1]), Screen(*view, corners[3]),
                          Screen(*view, corners[2])};
    p.UseNullPen();
    p.UseBrush(color);
    p.dc().Polygon(pts, 4);
}

void CDxfInsert::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || !ResolveColor(color)) return;
    const POINT a = Screen(*view, insertion);
    p.dc().SetPixel(a.x, a.y, color);
}

void CDxfPolyline::Draw(DxfPainter& p) const
{
    COLORREF color;
    if (!view || vertices.empty() || !ResolveColor(color)) return;
    p.UsePen(color);
    std::vector<POINT> pts;
    pts.reserve(vertices.size() + 1);
    for (const CDxfVertex& v : vertices) pts.push_back(Screen(*view, v.north, v.east));
    // Closes the outline by repeating the first point, which is the extra place reserved above.
    // front() is valid because empty polylines have already returned.
    if (flags == 1) pts.push_back(pts.front());
    p.dc().Polyline(pts.data(), static_cast<int>(pts.size()));
}

void CDxfDimension::Draw(DxfPainter&) const {}
