/*
 * A device context keeps the selected objects and drawing attributes and turns logical coordinates
 * into pixels on a surface. Shape calls shift their points by the origin, prepare the shared
 * raster with surface, clip and raster operation, and then hand it lines, boxes or ellipses; that
 * preparation must come before the first shape of a call. The current settings live in state_,
 * while clip_, origin_ and the cached pen and brush values are derived from it. Code that changes
 * state_ must therefore refresh whatever depends on the changed part. Saving pushes a copy of the
 * whole state, and restoring applies one field by field.
 */
#include "platform/gdi/DC.h"
#include "platform/gdi/DcGeometry.h"

#include "platform/gdi/SysColors.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>


// Draws on a surface it is given, so state_.bitmap stays null; only the memory DC below has a
// selected bitmap.
DC::DC(std::shared_ptr<Surface> surface, POINT origin, RECT clip) : GdiObject(GdiKind::Dc), surface_(std::move(surface))
{
    InitDefaults();
    SetSurfaceArea(origin, clip);
}

DC::DC() : GdiObject(GdiKind::Dc), memory_(true)
{
    InitDefaults();
    Swap(state_.bitmap, LookupGdi<BitmapObject>(DefaultBitmapHandle(), GdiKind::Bitmap));
    surface_ = state_.bitmap->surface;
    baseClip_ = ClipBox{0, 0, surface_->Width(), surface_->Height()};
    UpdateClip();
}

// Releases through Swap so that the selection counts fall; a bitmap whose count stayed up would be
// refused by other DCs.
DC::~DC()
{
    Swap(state_.pen, {});
    Swap(state_.brush, {});
    Swap(state_.font, {});
    Swap(state_.bitmap, {});
}

void DC::InitDefaults()
{
    Swap(state_.pen, LookupGdi<PenObject>(GetStockObject(BLACK_PEN), GdiKind::Pen));
    Swap(state_.brush, LookupGdi<BrushObject>(GetStockObject(WHITE_BRUSH), GdiKind::Brush));
    Swap(state_.font, LookupGdi<FontObject>(GetStockObject(SYSTEM_FONT), GdiKind::Font));
    // Reads both the pen and the brush, so it can run only after both are selected.
    UpdatePenCache();
}

template <class T>
void DC::Swap(std::shared_ptr<T>& slot, std::shared_ptr<T> object)
{
    // Counting up before counting down keeps the count from touching zero when the same object is
    // selected again.
    if (object)
        ++object->selections;
    if (slot)
        --slot->selections;
    slot = std::move(object);
}

void DC::SetSurfaceArea(POINT origin, RECT clip)
{
    surfaceOrigin_ = origin;
    // The drawing origin is the surface origin plus the viewport: (10, 20) with a viewport of (5,
    // 0) gives (15, 20).
    origin_ = POINT{origin.x + state_.viewport.x, origin.y + state_.viewport.y};
    baseClip_ = ClipBox{clip.left, clip.top, clip.right, clip.bottom};
    // Cutting the clip to the surface keeps clip_ inside the pixel rows; SetPixel and GetPixel
    // test only against clip_ before they access a pixel.
    if (surface_)
        baseClip_ = Intersect(baseClip_, ClipBox{0, 0, surface_->Width(), surface_->Height()});
    UpdateClip();
}

void DC::UpdateClip()
{
    // The base and user clips are stored apart and combined anew each time, so dropping the user
    // clip brings back the full base area.
    clip_ = state_.userClip ? Intersect(baseClip_, state_.userClipBox) : baseClip_;
}

void DC::UpdatePenCache()
{
    const LOGPEN& pen = state_.pen->pen;
    penNull_ = pen.lopnStyle == PS_NULL;
    // A pen of width 0 draws one pixel wide. Dashes apply only at that width; a wider dashed or
    // dotted pen draws solid.
    penWidth_ = std::max<int>(1, pen.lopnWidth.x);
    penDashed_ = (pen.lopnStyle == PS_DASH || pen.lopnStyle == PS_DOT) && penWidth_ == 1;
    penPixel_ = PixelFromColor(pen.lopnColor);
    brushNull_ = state_.brush->brush.lbStyle == BS_NULL;
    brushPixel_ = PixelFromColor(state_.brush->brush.lbColor);
}

HGDIOBJ DC::SelectObject(HGDIOBJ handle)
{
    auto object = LookupGdiObject(handle);
    if (!object)
        return 0;
    HGDIOBJ old = 0;
    switch (object->kind) {
    case GdiKind::Pen:
        old = state_.pen->handle;
        Swap(state_.pen, std::static_pointer_cast<PenObject>(object));
        break;
    case GdiKind::Brush:
        old = state_.brush->handle;
        Swap(state_.brush, std::static_pointer_cast<BrushObject>(object));
        break;
    case GdiKind::Font:
        old = state_.font->handle;
        Swap(state_.font, std::static_pointer_cast<FontObject>(object));
        break;
    case GdiKind::Bitmap: {
        // Only a memory DC can change its bitmap, since any other draws on a fixed surface.
        if (!memory_)
            return 0;
        auto bitmap = std::static_pointer_cast<BitmapObject>(object);
        // Must come before the next test, which would otherwise see this DC's own selection and
        // refuse.
        if (bitmap == state_.bitmap)
            return handle;
        if (!bitmap->stock && bitmap->selections.load() > 0)
            return 0; // already selected in another DC
        old = state_.bitmap->handle;
        Swap(state_.bitmap, bitmap);
        // The bitmap brings its own surface and size, so the base clip starts over. A user clip
        // stays and is cut to the new area.
        surface_ = bitmap->surface;
        baseClip_ = ClipBox{0, 0, surface_->Width(), surface_->Height()};
        UpdateClip();
        return old;
    }
    // A region is not held as a selected object: its box is copied into the clip, and the result
    // is the region type, not an earlier handle.
    case GdiKind::Region: return static_cast<HGDIOBJ>(SelectClipRgn(handle));
    default: return 0;
    }
    // The cached pixels, width and null flags would otherwise still describe the previous pen or
    // brush.
    UpdatePenCache();
    return old;
}

HGDIOBJ DC::GetCurrentObject(int type) const
{
    switch (type) {
    case OBJ_PEN: return state_.pen->handle;
    case OBJ_BRUSH: return state_.brush->handle;
    case OBJ_FONT: return state_.font->handle;
    case OBJ_BITMAP: return state_.bitmap ? state_.bitmap->handle : 0;
    default: return 0;
    }
}

COLORREF DC::SetTextColor(COLORREF color)
{
    // The top byte is dropped, so the stored colour holds only its three components.
    return std::exchange(state_.textColor, color & 0xFFFFFF);
}

COLORREF DC::SetBkColor(COLORREF color)
{
    return std::exchange(state_.bkColor, color & 0xFFFFFF);
}

int DC::SetBkMode(int mode)
{
    // An unknown mode returns 0 and leaves the current one in place, as in the two setters below.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return std::exchange(state_.bkMode, mode);
}

int DC::SetROP2(int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return std::exchange(state_.rop2, rop2);
}

int DC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(state_.polyFillMode, mode);
}

UINT DC::SetTextAlign(UINT align) { return std::exchange(state_.textAlign, align); }

BOOL DC::SetViewportOrgEx(int x, int y, POINT* previous)
{
    if (previous)
        *previous = state_.viewport;
    state_.viewport = POINT{x, y};
    // Only later coordinates move; the user clip is stored in device units and stays where it was.
    origin_ = POINT{surfaceOrigin_.x + x, surfaceOrigin_.y + y};
    return TRUE;
}

int DC::SaveDC()
{
    // The copy keeps its objects alive through shared pointers but does not raise their selection
    // counts. The result is the level to give RestoreDC, starting at 1.
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

// Assigning the whole state at once would bypass Swap and upset the selection counts, hence the
// field-by-field copy.
void DC::ApplyState(const State& s)
{
    Swap(state_.pen, s.pen);
    Swap(state_.brush, s.brush);
    Swap(state_.font, s.font);
    if (memory_ && s.bitmap != state_.bitmap) {
        Swap(state_.bitmap, s.bitmap);
        surface_ = state_.bitmap->surface;
        baseClip_ = ClipBox{0, 0, surface_->Width(), surface_->Height()};
    }
    state_.textColor = s.textColor;
    state_.bkColor = s.bkColor;
    state_.bkMode = s.bkMode;
    state_.rop2 = s.rop2;
    state_.polyFillMode = s.polyFillMode;
    state_.textAlign = s.textAlign;
    state_.position = s.position;
    state_.userClip = s.userClip;
    state_.userClipBox = s.userClipBox;
    state_.viewport = s.viewport;
    // The surface origin is not part of the saved state, so the restored viewport is applied to
    // wherever the surface area lies now.
    origin_ = POINT{surfaceOrigin_.x + s.viewport.x, surfaceOrigin_.y + s.viewport.y};
    UpdatePenCache();
    UpdateClip();
}

BOOL DC::RestoreDC(int saved)
{
    const int count = static_cast<int>(saved_.size());
    // With three saved states, -1 gives index 2, the latest, and 1 gives index 0, the first.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (saved == 0 || index < 0 || index >= count)
        return FALSE;
    // Copied first, because the resize destroys this entry along with the later ones.
    const State s = saved_[index];
    saved_.resize(index);
    ApplyState(s);
    return TRUE;
}

int DC::GetClipBox(RECT* box) const
{
    if (!box)
        return RGN_ERROR;
    // An empty clip is reported as a zero rectangle. Otherwise the box is given in logical units:
    // a clip starting at 15 with an origin of 10 yields 5.
    if (clip_.Empty()) {
        *box = RECT{};
        return NULLREGION;
    }
    *box = RECT{clip_.left - origin_.x, clip_.top - origin_.y, clip_.right - origin_.x, clip_.bottom - origin_.y};
    return SIMPLEREGION;
}

BOOL DC::RectVisible(const RECT* rect) const
{
    if (!rect)
        return FALSE;
    const RECT r = Normalized(rect->left, rect->top, rect->right, rect->bottom);
    return Intersect(DeviceBox(r, origin_), clip_).Empty() ? FALSE : TRUE;
}

BOOL DC::PtVisible(int x, int y) const
{
    // Summed in 64 bits, so extreme coordinates cannot wrap around into the clip.
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    return dx >= clip_.left && dx < clip_.right && dy >= clip_.top && dy < clip_.bottom;
}

int DC::IntersectClipRect(int left, int top, int right, int bottom)
{
    const ClipBox box = DeviceBox(Normalized(left, top, right, bottom), origin_);
    // The first call sets the box and later ones can only shrink it: 0 to 100 cut with 50 to 150
    // leaves 50 to 100.
    state_.userClipBox = state_.userClip ? Intersect(state_.userClipBox, box) : box;
    state_.userClip = true;
    UpdateClip();
    return clip_.Empty() ? NULLREGION : SIMPLEREGION;
}

int DC::SelectClipRgn(HRGN region)
{
    // A zero region removes the user clip. Any other is copied as a box, so later changes to the
    // region do not reach this DC.
    if (region == 0) {
        state_.userClip = false;
    } else {
        auto r = LookupGdi<RegionObject>(region, GdiKind::Region);
        if (!r)
            return RGN_ERROR;
        state_.userClip = true;
        state_.userClipBox = DeviceBox(r->rect, surfaceOrigin_); // regions are in device units
    }
    UpdateClip();
    return clip_.Empty() ? NULLREGION : SIMPLEREGION;
}

void DC::BeginRaster(bool touchOnce)
{
    // Touching a pixel twice matters only where repeating the operation changes the result: a
    // second XOR would undo the first. For idempotent modes the request is dropped.
    raster_.Begin(surface_.get(), clip_, state_.rop2, touchOnce && !Rop2Idempotent(state_.rop2));
}

LinePen DC::MakeLinePen() const
{
    LinePen pen;
    pen.width = penWidth_;
    pen.dashed = penDashed_;
    pen.pixel = penPixel_;
    // In OPAQUE mode the gaps of a dashed line are painted in the background colour; otherwise
    // they keep what was there.
    pen.fillGaps = state_.bkMode == OPAQUE;
    pen.gapPixel = PixelFromColor(state_.bkColor);
    return pen;
}

BOOL DC::MoveToEx(int x, int y, POINT* previous)
{
    if (previous)
        *previous = state_.position;
    state_.position = POINT{x, y};
    return TRUE;
}

BOOL DC::GetCurrentPositionEx(POINT* position) const
{
    if (!position)
        return FALSE;
    *position = state_.position;
    return TRUE;
}

BOOL DC::LineTo(int x, int y)
{
    if (PenVisible()) {
        BeginRaster(penWidth_ > 1);
        int64_t phase = 0;
        raster_.Line(Dev(state_.position.x, state_.position.y), Dev(x, y), MakeLinePen(), phase);
    }
    // The position moves even when the pen is null. It is kept in logical units, so a viewport
    // change before the next line shifts that line's start too.
    state_.position = POINT{x, y};
    return TRUE;
}

BOOL DC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    if (!PenVisible())
        return TRUE;
    BeginRaster(true);
    const LinePen pen = MakeLinePen();
    // Carried from segment to segment so that the dash pattern runs on across corners instead of
    // starting over. The current position is neither used nor moved.
    int64_t phase = 0;
    for (int i = 0; i + 1 < count; ++i)
        raster_.Line(Dev(points[i].x, points[i].y), Dev(points[i + 1].x, points[i + 1].y), pen, phase);
    return TRUE;
}

BOOL DC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    points_.clear();
    for (int i = 0; i < count; ++i)
        points_.push_back(Dev(points[i].x, points[i].y));
    // Two points enclose no area and get only an outline.
    const bool fill = BrushVisible() && count >= 3;
    auto outline = [&] {
        if (!PenVisible())
            return;
        const LinePen pen = MakeLinePen();
        int64_t phase = 0;
        // The modulo closes the figure: three points give the segments 0-1, 1-2 and 2-0.
        for (int i = 0; i < count; ++i)
            raster_.Line(points_[i], points_[(i + 1) % count], pen, phase);
    };
    // Each pixel once: with a non-idempotent mode the outline goes first and the
    // fill skips what it touched; otherwise the outline is drawn over the fill.
    BeginRaster(true);
    if (Rop2Idempotent(state_.rop2)) {
        if (fill)
            raster_.FillPolygon(points_.data(), points_.size(), state_.polyFillMode, brushPixel_);
        outline();
    } else {
        outline();
        if (fill)
            raster_.FillPolygon(points_.data(), points_.size(), state_.polyFillMode, brushPixel_);
    }
    return TRUE;
}

BOOL DC::Rectangle(int left, int top, int right, int bottom)
{
    const RECT r = Normalized(left, top, right, bottom);
    const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
    if (!PenVisible()) {
        if (BrushVisible()) {
            BeginRaster(false);
            // Without a pen the figure is one pixel smaller at the right and bottom: for 0 to 10
            // the far bound passed is 9, where a pen of width 1 passes 10.
            raster_.Rectangle(a.x, a.y, b.x - 1, b.y - 1, 0, 0, true, brushPixel_);
        }
        return TRUE;
    }
    if (penDashed_) {
        BeginRaster(true);
        // The corners lie on the last pixels inside the rectangle, and the fill below starts one
        // pixel further in, so it does not paint over the dashes.
        const RasterPoint corners[4] = {a, {b.x - 1, a.y}, {b.x - 1, b.y - 1}, {a.x, b.y - 1}};
        const LinePen pen = MakeLinePen();
        int64_t phase = 0;
        for (int i = 0; i < 4; ++i)
            raster_.Line(corners[i], corners[(i + 1) % 4], pen, phase);
        if (BrushVisible())
            raster_.FillBox(a.x + 1, a.y + 1, b.x - 1, b.y - 1, brushPixel_);
        return TRUE;
    }
    // The pen is centred on the edge. For 0 to 10, width 1 gives the bounds 0 and 10, and width 3
    // gives -1 and 11, one pixel further out on each side.
    const int w = penWidth_, off = w / 2;
    BeginRaster(false);
    raster_.Rectangle(a.x - off, a.y - off, b.x - 1 - off + w, b.y - 1 - off + w, w, penPixel_, BrushVisible(),
                      brushPixel_);
    return TRUE;
}

BOOL DC::Ellipse(int left, int top, int right, int bottom)
{
    const RECT r = Normalized(left, top, right, bottom);
    const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
    Raster::EllipseStyle style;
    style.fill = BrushVisible();
    style.fillPixel = brushPixel_;
    BeginRaster(false);
    if (!PenVisible()) {
        if (style.fill)
            raster_.Ellipse(a.x, a.y, b.x - 1, b.y - 1, style);
        return TRUE;
    }
    const int w = penWidth_, off = w / 2;
    style.penWidth = w;
    style.penPixel = penPixel_;
    // The bounds grow with the pen as in Rectangle, with outline and fill handed over in one call.
    raster_.Ellipse(a.x - off, a.y - off, b.x - 1 - off + w, b.y - 1 - off + w, style);
    return TRUE;
}

BOOL DC::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!PenVisible())
        return TRUE;
    const RECT r = Normalized(left, top, right, bottom);
    // Twice the centre, so that odd sizes need no halves; the points are doubled to match. Y is
    // negated because it grows downwards, which makes the angles run counterclockwise. In a box of
    // 0 to 10, the point (10, 5) lies at angle 0 and (5, 0) at a quarter turn. Only the direction
    // of a point counts, not its distance.
    const double cx2 = double(r.left) + r.right, cy2 = double(r.top) + r.bottom;
    const double start = std::atan2(-(2.0 * ys - cy2), 2.0 * xs - cx2);
    const double end = std::atan2(-(2.0 * ye - cy2), 2.0 * xe - cx2);
    constexpr double kTwoPi = 2 * std::numbers::pi;
    // The sweep is brought into the range above zero up to a full turn: from a quarter turn back
    // to 0 gives minus a quarter, which becomes three quarters. Equal directions mean the whole
    // ellipse.
    double sweep = std::fmod(end - start, kTwoPi);
    if (sweep < 0)
        sweep += kTwoPi;
    if (sweep == 0)
        sweep = kTwoPi;
    Raster::EllipseStyle style;
    style.penWidth = penWidth_;
    style.penPixel = penPixel_;
    style.arcOnly = true;
    style.startAngle = start;
    style.sweep = sweep;
    const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
    const int w = penWidth_, off = w / 2;
    BeginRaster(false);
    raster_.Ellipse(a.x - off, a.y - off, b.x - 1 - off + w, b.y - 1 - off + w, style);
    return TRUE;
}

int DC::FillRect(const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    uint32_t pixel;
    // Values 1 to 32 mean a system colour index plus one, so 6 paints with colour 5. They are
    // never looked up as handles.
    if (brush >= 1 && brush <= 32) {
        pixel = PixelFromColor(GetSysColor(static_cast<int>(brush) - 1));
    } else {
        auto b = LookupGdi<BrushObject>(brush, GdiKind::Brush);
        if (!b)
            return 0;
        // A null brush paints nothing but still counts as success.
        if (b->brush.lbStyle == BS_NULL)
            return 1;
        pixel = PixelFromColor(b->brush.lbColor);
    }
    // Fills copy their colour whatever raster operation the DC has set.
    raster_.Begin(surface_.get(), clip_, R2_COPYPEN, false);
    const RasterPoint a = Dev(rect->left, rect->top), b = Dev(rect->right, rect->bottom);
    raster_.FillBox(a.x, a.y, b.x, b.y, pixel);
    return 1;
}

void DC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // As the framework's version, this leaves the background colour set to the fill colour.
    SetBkColor(color);
    // By now the background colour has changed, even when there is no rectangle to fill.
    if (!rect)
        return;
    raster_.Begin(surface_.get(), clip_, R2_COPYPEN, false);
    const RasterPoint a = Dev(rect->left, rect->top), b = Dev(rect->right, rect->bottom);
    raster_.FillBox(a.x, a.y, b.x, b.y, PixelFromColor(color));
}

int DC::FrameRect(const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    const RECT r = Normalized(rect->left, rect->top, rect->right, rect->bottom);
    // The strips share no corner pixels: for 0 to 10 the top and bottom take rows 0 and 9 in full,
    // and the sides take rows 1 to 8.
    const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    for (const RECT& s : sides)
        if (s.left < s.right && s.top < s.bottom && !FillRect(&s, brush))
            return 0;
    return 1;
}

void DC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (!rect)
        return;
    const RECT& r = *rect;
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
    // the second colour. As FillSolidRect sets the background colour, that colour is also left as
    // the background.
    const RECT top{r.left, r.top, r.right - 1, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom - 1};
    const RECT right{r.right - 1, r.top, r.right, r.bottom}, bottom{r.left, r.bottom - 1, r.right, r.bottom};
    FillSolidRect(&top, topLeft);
    FillSolidRect(&left, topLeft);
    FillSolidRect(&right, bottomRight);
    FillSolidRect(&bottom, bottomRight);
}

BOOL DC::DrawEdge(RECT* rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    RECT r = *rect;
    const bool soft = (flags & BF_SOFT) != 0;
    // Outer ring, then inner ring: {top-left colour, bottom-right colour}.
    struct Ring {
        bool on;
        COLORREF topLeft, bottomRight;
    };
    // When both the raised and the sunken bit of a ring are set, the raised one wins.
    const Ring rings[2] = {
        (edge & BDR_RAISEDOUTER)   ? Ring{true, GetSysColor(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)}
        : (edge & BDR_SUNKENOUTER) ? Ring{true, GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)}
                                   : Ring{false, 0, 0},
        (edge & BDR_RAISEDINNER)   ? Ring{true, GetSysColor(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)}
        : (edge & BDR_SUNKENINNER) ? Ring{true, GetSysColor(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)}
                                   : Ring{false, 0, 0},
    };
    raster_.Begin(surface_.get(), clip_, R2_COPYPEN, false);
    for (const Ring& ring : rings) {
        if (!ring.on || r.left >= r.right || r.top >= r.bottom)
            continue;
        const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
        const uint32_t tl = PixelFromColor(ring.topLeft), br = PixelFromColor(ring.bottomRight);
        if (flags & BF_TOP)
            raster_.FillBox(a.x, a.y, b.x - 1, a.y + 1, tl);
        if (flags & BF_LEFT)
            raster_.FillBox(a.x, a.y, a.x + 1, b.y - 1, tl);
        if (flags & BF_RIGHT)
            raster_.FillBox(b.x - 1, a.y, b.x, b.y, br);
        if (flags & BF_BOTTOM)
            raster_.FillBox(a.x, b.y - 1, b.x, b.y, br);
        // Only sides that were drawn move inwards, so the inner ring fits within the outer one and
        // stays flush where a side is left out. With both rings and four sides, 0 to 20 becomes 2
        // to 18, which is also the area that BF_MIDDLE fills and BF_ADJUST returns.
        r.left += (flags & BF_LEFT) ? 1 : 0;
        r.top += (flags & BF_TOP) ? 1 : 0;
        r.right -= (flags & BF_RIGHT) ? 1 : 0;
        r.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    if (flags & BF_MIDDLE) {
        const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
        raster_.FillBox(a.x, a.y, b.x, b.y, PixelFromColor(GetSysColor(COLOR_BTNFACE)));
    }
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL DC::DrawFocusRect(const RECT* rect)
{
    if (!rect)
        return FALSE;
    const RECT r = Normalized(rect->left, rect->top, rect->right, rect->bottom);
    if (r.left == r.right || r.top == r.bottom)
        return TRUE;
    // XOR lets a second identical call erase the rectangle. Each pixel must be touched once,
    // because the corners are reached by both loops below and would otherwise be flipped back.
    raster_.Begin(surface_.get(), clip_, R2_XORPEN, true);
    const RasterPoint a = Dev(r.left, r.top), b = Dev(r.right, r.bottom);
    auto dot = [&](int64_t x, int64_t y) {
        if (((x + y) & 1) == 0)
            raster_.Plot(x, y, 0xFFFFFF);
    };
    // The loops are cut to just around the clip, so a huge rectangle costs little: a width of
    // 1000000 over a clip of 0 to 100 takes 101 steps.
    const int64_t x0 = std::max<int64_t>(a.x, clip_.left - 1), x1 = std::min<int64_t>(b.x, clip_.right + 1);
    const int64_t y0 = std::max<int64_t>(a.y, clip_.top - 1), y1 = std::min<int64_t>(b.y, clip_.bottom + 1);
    for (int64_t x = x0; x < x1; ++x) {
        dot(x, a.y);
        dot(x, b.y - 1);
    }
    for (int64_t y = y0; y < y1; ++y) {
        dot(a.x, y);
        dot(b.x - 1, y);
    }
    return TRUE;
}

COLORREF DC::SetPixel(int x, int y, COLORREF color)
{
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    if (dx < clip_.left || dx >= clip_.right || dy < clip_.top || dy >= clip_.bottom)
        return CLR_INVALID;
    // Converted to the form the surface stores, and the result is taken from that, so it can
    // differ from the colour asked for.
    const uint32_t pixel = surface_->Native(PixelFromColor(color));
    surface_->Row(static_cast<int>(dy))[dx] = pixel;
    return ColorFromPixel(pixel);
}

COLORREF DC::GetPixel(int x, int y) const
{
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    if (dx < clip_.left || dx >= clip_.right || dy < clip_.top || dy >= clip_.bottom)
        return CLR_INVALID;
    return ColorFromPixel(surface_->At(static_cast<int>(dx), static_cast<int>(dy)));
}

int DC::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return surface_ ? surface_->Width() : 0;
    case VERTRES: return surface_ ? surface_->Height() : 0;
    case BITSPIXEL: return surface_ && surface_->Monochrome() ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
    }
}

// The given DC is ignored; the new one starts with the default bitmap and takes its size from it.
HDC CreateCompatibleDC(HDC) { return RegisterGdiObject(std::make_shared<DC>()); }

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip)
{
    if (!surface)
        return 0;
    return RegisterGdiObject(std::make_shared<DC>(std::move(surface), origin, clip));
}

BOOL DeleteDC(HDC dc)
{
    // Checks the kind first, so that a pen or bitmap handle passed by mistake is not unregistered.
    if (!LookupGdi<DC>(dc, GdiKind::Dc))
        return FALSE;
    return UnregisterGdiObject(dc) ? TRUE : FALSE;
}

// The shared pointer is released on return, so the result owns nothing and must not be used once
// the DC is deleted.
DC* DcFromHandle(HDC dc) { return LookupGdi<DC>(dc, GdiKind::Dc).get(); }
