/*
 * Draws lines, polygons, ellipses and rectangles into a surface with integer pixel rules and a
 * binary raster operation. Begin must come first: it fixes the surface, the clip box and the
 * operation for the shapes that follow. Filled shapes are cut into horizontal runs for Span, while
 * lines and single points go through Put. Coordinates are 64-bit and are clipped before they are
 * used as indexes. In touch-once mode a stamp per pixel records what has been drawn since Begin,
 * for operations where a second pass would change the result.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Pixels use 24 bits. Complementing one also sets the top byte, which this mask clears again.
constexpr uint32_t kMask = 0xFFFFFFu;

// C++ division rounds toward zero, so a negative quotient with a remainder is one too high: -7 / 2
// gives -3 and becomes -4.
int64_t FloorDiv(__int128 a, int64_t b) // b > 0
{
    __int128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return static_cast<int64_t>(q);
}

// The opposite correction: 7 / 2 gives 3 and becomes 4, while -7 / 2 is already -3, the ceiling.
int64_t CeilDiv(__int128 a, int64_t b) // b > 0
{
    __int128 q = a / b;
    if (a % b != 0 && a > 0)
        ++q;
    return static_cast<int64_t>(q);
}

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

// The common operations return early; the rest are put together from the bits of the code. Codes
// outside 1 to 16 wrap around here, but Begin replaces them beforehand.
uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d)
{
    switch (rop2) {
    case 13: return p;                      // R2_COPYPEN
    case 7: return (p ^ d) & kMask;         // R2_XORPEN
    case 10: return ~(p ^ d) & kMask;       // R2_NOTXORPEN
    case 6: return ~d & kMask;              // R2_NOT
    case 11: return d;                      // R2_NOP
    default: break;
    }
    // Truth table over (pen, destination) bits: bit 3 = P&D, 2 = P&~D, 1 = ~P&D, 0 = ~P&~D.
    const unsigned code = static_cast<unsigned>(rop2 - 1) & 15u;
    uint32_t r = 0;
    if (code & 8) r |= p & d;
    if (code & 4) r |= p & ~d;
    if (code & 2) r |= ~p & d;
    if (code & 1) r |= ~p & ~d;
    return r & kMask;
}

// Tells whether drawing a pixel twice gives the same as drawing it once. The operations work bit
// by bit, so the four pen and destination combinations prove it for whole pixels. R2_COPYPEN
// passes; R2_XORPEN fails, since pen 1 on 0 gives 1 and then 0.
bool Rop2Idempotent(int rop2)
{
    for (uint32_t p : {0u, 1u})
        for (uint32_t d : {0u, 1u}) {
            const uint32_t once = ApplyRop2(rop2, p ? kMask : 0, d ? kMask : 0);
            if (ApplyRop2(rop2, p ? kMask : 0, once) != once)
                return false;
        }
    return true;
}

// The clip is cut to the surface, so later code can index rows without checking the surface's
// bounds again. A null or empty surface leaves an empty clip, and the shapes then return before
// using the surface.
void Raster::Begin(Surface* surface, const ClipBox& clip, int rop2, bool touchOnce)
{
    surface_ = surface;
    clip_ = clip;
    if (surface) {
        clip_.left = std::max(clip_.left, 0);
        clip_.top = std::max(clip_.top, 0);
        clip_.right = std::min(clip_.right, surface->Width());
        clip_.bottom = std::min(clip_.bottom, surface->Height());
    }
    if (!surface || surface->Empty())
        clip_ = ClipBox{};
    // An unknown operation falls back to 13, R2_COPYPEN.
    rop_ = (rop2 >= 1 && rop2 <= 16) ? rop2 : 13;
    touchOnce_ = touchOnce && !clip_.Empty();
    if (touchOnce_) {
        // Each Begin with touch-once takes a new stamp number, which makes the old marks stale
        // without clearing the array. A surface with the same pixel count but another shape can
        // reuse it for the same reason.
        const size_t n = static_cast<size_t>(surface->Width()) * surface->Height();
        if (stamps_.size() != n) {
            stamps_.assign(n, 0);
            stamp_ = 0;
        }
        // When the counter wraps to 0, marks from long ago could match new numbers, so the array
        // is cleared once and counting restarts at 1.
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
    }
}

// True the first time a pixel index is met since Begin, and marks it as a side effect. It must
// therefore be asked once per intended write.
bool Raster::Fresh(size_t index)
{
    if (stamps_[index] == stamp_)
        return false;
    stamps_[index] = stamp_;
    return true;
}


void Raster::Plot(int64_t x, int64_t y, uint32_t pixel)
{
    // Compared as 64-bit values before the casts, so a far-off coordinate is rejected instead of
    // being cut down to an int inside the clip.
    if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom)
        return;
    Put(static_cast<int>(x), static_cast<int>(y), surface_->Native(pixel));
}

// Covers x0 up to but not including x1, so neighbouring runs that share a boundary neither overlap
// nor leave a gap. An empty or reversed range draws nothing.
void Raster::Span(int64_t y, int64_t x0, int64_t x1, uint32_t pixel)
{
    if (y < clip_.top || y >= clip_.bottom)
        return;
    const int a = static_cast<int>(std::max<int64_t>(x0, clip_.left));
    const int b = static_cast<int>(std::min<int64_t>(x1, clip_.right));
    if (a >= b)
        return;
    pixel = surface_->Native(pixel);
    const int yi = static_cast<int>(y);
    uint32_t* row = surface_->Row(yi);
    // The row loops below write without looking at the stamps, so touch-once drawing has to go
    // pixel by pixel.
    if (touchOnce_) {
        for (int x = a; x < b; ++x)
            Put(x, yi, pixel);
        return;
    }
    switch (rop_) {
    case 13: std::fill(row + a, row + b, pixel); break;
    case 7:
        for (int x = a; x < b; ++x) row[x] ^= pixel;
        break;
    default:
        for (int x = a; x < b; ++x) row[x] = ApplyRop2(rop_, pixel, row[x]);
        break;
    }
}

void Raster::FillBox(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t pixel)
{
    // Clipping the rows here keeps a very tall box from looping over rows that cannot be seen;
    // Span clips the columns.
    const int64_t y0 = std::max<int64_t>(top, clip_.top), y1 = std::min<int64_t>(bottom, clip_.bottom);
    for (int64_t y = y0; y < y1; ++y)
        Span(y, left, right, pixel);
}

// Steps along the longer axis and computes the other coordinate for each step. The end point b is
// not drawn, so joined segments do not draw the shared point twice with a thin pen, and a segment
// of zero length draws nothing.
void Raster::Line(RasterPoint a, RasterPoint b, const LinePen& pen, int64_t& dashPhase)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t m0 = xMajor ? a.x : a.y, n0 = xMajor ? a.y : a.x;
    const int64_t dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
    const int64_t sm = dm > 0 ? 1 : -1;
    const int64_t len = std::llabs(dm);
    const int64_t phase = dashPhase;
    // Advanced before the clip tests, so the dash pattern goes on correctly in the next segment
    // even if this one is invisible.
    dashPhase += len;
    if (clip_.Empty())
        return;

    const int width = std::max(pen.width, 1);
    // Width 3 covers p - 1 to p + 1; width 4 covers p - 2 to p + 1.
    const int64_t off = width / 2; // square covers [p - off, p - off + width)
    // A wide pen can reach into the clip while its centre is still outside, so the ranges for the
    // centre are widened by the pen width.
    const int64_t halo = width > 1 ? width : 0;
    const int64_t lo = (xMajor ? clip_.left : clip_.top) - halo;
    const int64_t hi = (xMajor ? clip_.right : clip_.bottom) + halo; // major coordinate in [lo, hi)
    int64_t kA, kB;
    // Solves for the steps whose major coordinate is in [lo, hi), so a long line costs only its
    // part near the clip. With lo = 0, hi = 100 and a start at -50 going up, k runs from 50 to 149
    // before it is limited to the line.
    if (sm > 0) {
        kA = lo - m0;
        kB = hi - 1 - m0;
    } else {
        kA = m0 - (hi - 1);
        kB = m0 - lo;
    }
    kA = std::max<int64_t>(kA, 0);
    kB = std::min<int64_t>(kB, len - 1);
    if (kA > kB)
        return;

    // Minor coordinate of pixel k: n0 + floor((2k*dn + len) / (2len)), stepped exactly.
    const int64_t twoLen = 2 * len;
    // For dx = 5 and dy = 2 the offsets (4k + 5) / 10 rounded down are 0, 0, 1, 1, 2. Starting at
    // kA with the exact quotient and remainder gives the same pixels as stepping from the
    // beginning, so clipping does not shift the line. The product can exceed 64 bits.
    const __int128 num = static_cast<__int128>(2) * kA * dn + len;
    int64_t q = FloorDiv(num, twoLen);
    int64_t r = static_cast<int64_t>(num - static_cast<__int128>(q) * twoLen);
    const int64_t step = 2 * dn;
    const int64_t nLo = (xMajor ? clip_.top : clip_.left) - halo;
    const int64_t nHi = (xMajor ? clip_.bottom : clip_.right) + halo;
    const uint32_t penPixel = surface_->Native(pen.pixel);
    const uint32_t gapPixel = surface_->Native(pen.gapPixel);

    for (int64_t k = kA; k <= kB; ++k) {
        const int64_t minor = n0 + q;
        if (minor >= nLo && minor < nHi) {
            uint32_t pixel = penPixel;
            bool draw = true;
            // The phase carried over from earlier segments is added to the step. Past the first
            // kDashOn steps of a period lies the gap, which is skipped or drawn in its own colour.
            if (pen.dashed && ((phase + k) % kDashPeriod) >= kDashOn) {
                draw = pen.fillGaps;
                pixel = gapPixel;
            }
            if (draw) {
                const int64_t major = m0 + sm * k;
                const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
                if (width == 1) {
                    if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
                        Put(static_cast<int>(x), static_cast<int>(y), pixel);
                } else {
                    // The squares of neighbouring steps overlap. With an operation such as XOR the
                    // result is right only if Begin was given touch-once.
                    for (int64_t yy = y - off; yy < y - off + width; ++yy) {
                        if (yy < clip_.top || yy >= clip_.bottom)
                            continue;
                        const int64_t xa = std::max<int64_t>(x - off, clip_.left);
                        const int64_t xb = std::min<int64_t>(x - off + width, clip_.right);
                        for (int64_t xx = xa; xx < xb; ++xx)
                            Put(static_cast<int>(xx), static_cast<int>(yy), pixel);
                    }
                }
            }
        }
        // The minor axis moves at most as far as the major one, so |step| <= twoLen and a single
        // correction brings r back into [0, twoLen).
        r += step;
        if (step >= 0) {
            if (r >= twoLen) {
                r -= twoLen;
                ++q;
            }
        } else if (r < 0) {
            r += twoLen;
            --q;
        }
    }
}

// Scan conversion with a list of active edges: for each row the edge crossings are sorted and the
// runs between them filled. The outline is closed from the last point to the first. Fewer than
// three points draw nothing.
void Raster::FillPolygon(const RasterPoint* pts, size_t count, int fillMode, uint32_t pixel)
{
    if (count < 3 || clip_.Empty())
        return;
    edges_.clear();
    int64_t minY = INT64_MAX, maxY = INT64_MIN;
    for (size_t i = 0; i < count; ++i) {
        const RasterPoint& p = pts[i];
        const RasterPoint& q = pts[(i + 1) % count];
        // Horizontal edges have no crossing with a row. The others are stored top to bottom, with
        // the original direction kept in dir for the winding count.
        if (p.y == q.y)
            continue;
        Edge e;
        if (p.y < q.y)
            e = Edge{p.y, q.y, p.x, q.x, 1};
        else
            e = Edge{q.y, p.y, q.x, p.x, -1};
        minY = std::min(minY, e.yTop);
        maxY = std::max(maxY, e.yBottom);
        edges_.push_back(e);
    }
    if (edges_.empty())
        return;
    const int64_t y0 = std::max<int64_t>(minY, clip_.top);
    const int64_t y1 = std::min<int64_t>(maxY, clip_.bottom);
    if (y0 >= y1)
        return;
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    // Crossings are limited to just outside the clip. That keeps their order and the visible
    // pixels, because Span cuts the runs there anyway.
    const int64_t xMin = int64_t(clip_.left) - 1, xMax = int64_t(clip_.right) + 1;
    active_.clear();
    size_t next = 0;
    for (int64_t y = y0; y < y1; ++y) {
        // Edges are sorted by top, so next moves forward only. On the first row this also takes in
        // edges that began above the clip and passes over those that have already ended.
        while (next < edges_.size() && edges_[next].yTop <= y) {
            if (edges_[next].yBottom > y)
                active_.push_back(&edges_[next]);
            ++next;
        }
        // The bottom row does not belong to an edge. Where one edge ends and the next begins, the
        // vertex is thus counted once, which keeps the crossings paired.
        active_.erase(std::remove_if(active_.begin(), active_.end(), [y](const Edge* e) { return e->yBottom <= y; }),
                      active_.end());
        crossings_.clear();
        for (const Edge* e : active_) {
            // Pixel x is inside from the first x >= the exact crossing.
            const int64_t h = e->yBottom - e->yTop;
            const int64_t dy = y - e->yTop, dx = e->xBottom - e->xTop;
            int64_t step;
            if (dy < (int64_t(1) << 31) && dx < (int64_t(1) << 31) && dx > -(int64_t(1) << 31)) {
                const int64_t t = dy * dx; // fits: both factors below 2^31
                // Ceiling division in 64 bits: with dy = 1, dx = 4 and h = 3, 4 / 3 is 1 plus 1 =
                // 2. For dx = -4 the truncated -1 is already the ceiling.
                step = t / h + ((t % h != 0 && t > 0) ? 1 : 0);
            } else {
                step = CeilDiv(static_cast<__int128>(dy) * dx, h);
            }
            const int64_t x = Clamp64(e->xTop + step, xMin, xMax);
            crossings_.push_back(Crossing{x, e->dir});
        }
        std::sort(crossings_.begin(), crossings_.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        // Winding fills while the sum of directions is nonzero, so overlapping parts drawn in the
        // same direction stay solid. The other branch fills between alternate pairs and leaves
        // such overlaps open.
        if (fillMode == 2) { // WINDING
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings_.size(); ++i) {
                winding += crossings_[i].dir;
                if (winding != 0)
                    Span(y, crossings_[i].x, crossings_[i + 1].x, pixel);
            }
        } else {
            for (size_t i = 0; i + 1 < crossings_.size(); i += 2)
                Span(y, crossings_[i].x, crossings_[i + 1].x, pixel);
        }
    }
}

// Finds the run [x0, x1) of pixels in row y whose centres lie in the ellipse. For the box 0, 0, 4,
// 4, row 0 has Y = -3 and h = 2.64; k must be odd, so it is 1 and the run is [1, 3). Row 1 gives k
// = 3 and [0, 4).
bool Raster::EllipseRow(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t y, int64_t& x0, int64_t& x1)
{
    // Doubled coordinates about the centre: pixel centres are odd or even integers.
    const double A = static_cast<double>(right - left), B = static_cast<double>(bottom - top);
    if (A <= 0 || B <= 0)
        return false;
    const double Y = static_cast<double>(2 * y + 1 - (top + bottom));
    if (std::fabs(Y) >= B)
        return false;
    const double h = A * std::sqrt(1.0 - (Y / B) * (Y / B));
    const int64_t parity = ((1 + left + right) % 2 + 2) % 2;
    int64_t k = static_cast<int64_t>(std::floor(h));
    if (((k - parity) % 2 + 2) % 2 != 0)
        --k;
    // Happens when the ellipse is so narrow in this row that it contains no pixel centre.
    if (k < 0)
        return false;
    // Exact divisions: k has the parity of left + right - 1.
    x0 = (-k + left + right - 1) / 2;
    x1 = (k + left + right - 1) / 2 + 1;
    return true;
}

// Each row is the outer run minus the run of an ellipse smaller by the pen width on every side.
// The outline takes the difference and the fill the inner run, so the two do not overlap. With a
// pen width of 0 the fill takes the outer run.
void Raster::Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom, const EllipseStyle& s)
{
    if (clip_.Empty() || left >= right || top >= bottom)
        return;
    const int w = s.penWidth;
    const int64_t y0 = std::max<int64_t>(top, clip_.top), y1 = std::min<int64_t>(bottom, clip_.bottom);
    const double cx2 = static_cast<double>(left + right), cy2 = static_cast<double>(top + bottom);
    constexpr double kTwoPi = 2 * std::numbers::pi;
    for (int64_t y = y0; y < y1; ++y) {
        int64_t ox0, ox1;
        if (!EllipseRow(left, top, right, bottom, y, ox0, ox1))
            continue;
        int64_t ix0 = 0, ix1 = 0;
        bool inner = false;
        if (w > 0)
            inner = EllipseRow(left + w, top + w, right - w, bottom - w, y, ix0, ix1);
        else {
            inner = true;
            ix0 = ox0;
            ix1 = ox1;
        }
        if (w > 0) {
            // Without an inner run the pen covers the whole row: the first part becomes ox0 to ox1
            // and the second is empty.
            const int64_t a0 = ox0, a1 = inner ? ix0 : ox1, b0 = inner ? ix1 : ox1, b1 = ox1;
            if (!s.arcOnly) {
                Span(y, a0, a1, s.penPixel);
                Span(y, b0, b1, s.penPixel);
            } else {
                // Negated because y grows downward while the angles run counter-clockwise.
                const double Y = -(2.0 * y + 1 - cy2);
                for (int pass = 0; pass < 2; ++pass) {
                    const int64_t xa = std::max<int64_t>(pass ? b0 : a0, clip_.left);
                    const int64_t xb = std::min<int64_t>(pass ? b1 : a1, clip_.right);
                    for (int64_t x = xa; x < xb; ++x) {
                        // The angle is measured from the start of the arc and brought into one
                        // turn. In degrees, with a start of 350 and a sweep of 20, a pixel at 5
                        // gives -345, then 15, and is drawn.
                        double t = std::atan2(Y, 2.0 * x + 1 - cx2) - s.startAngle;
                        t = std::fmod(t, kTwoPi);
                        if (t < 0)
                            t += kTwoPi;
                        if (t <= s.sweep)
                            Plot(x, y, s.penPixel);
                    }
                }
            }
        }
        if (s.fill && inner)
            Span(y, ix0, ix1, s.fillPixel);
    }
}

// The border lies inside the box, and border and fill share no pixel, so the operation reaches
// each one once.
void Raster::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, int w, uint32_t penPixel, bool fill,
                       uint32_t fillPixel)
{
    if (clip_.Empty() || left >= right || top >= bottom)
        return;
    const int64_t y0 = std::max<int64_t>(top, clip_.top), y1 = std::min<int64_t>(bottom, clip_.bottom);
    const int64_t il = left + w, it = top + w, ir = right - w, ib = bottom - w;
    // If the borders meet, there is no interior and the box is solid pen: with height 6 and w = 3,
    // both it and ib are top + 3.
    const bool hasInner = il < ir && it < ib;
    for (int64_t y = y0; y < y1; ++y) {
        const bool innerRow = hasInner && y >= it && y < ib;
        if (w > 0) {
            if (innerRow) {
                Span(y, left, il, penPixel);
                Span(y, ir, right, penPixel);
            } else {
                Span(y, left, right, penPixel);
            }
        }
        if (fill && innerRow)
            Span(y, il, ir, fillPixel);
    }
}
