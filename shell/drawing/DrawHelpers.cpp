/*
 * Draws curves on a DC while limiting the work to what the clip box can show. The ellipse routine
 * computes single pixels and passes each through a visibility test and an angle test, so that only
 * the wanted arc is coloured. It walks the whole outline for moderate sizes and scans just the
 * visible columns and rows for huge ones. The circle routine draws short line segments and first
 * works out which of them can touch the clip box.
 */
#include "shell/drawing/DrawHelpers.h"

#include "shell/helpers/DateTimeText.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kMargin = 0.000001;
constexpr double kPi = 3.1415926535897;
// Above this half-axis the midpoint walk would step through more pixels than any
// screen shows; only the visible part is then computed, row by row and column by column.
constexpr int64_t kWalkLimit = 1 << 16;

// A range of bearings in degrees that runs upwards from a1 to a2 and may pass through 360.
struct Arc {
    double a1, a2;
    bool Contains(double b) const
    {
        if (a2 - a1 > kMargin)
            return b > a1 - kMargin && b < a2 + kMargin;
        // The range wraps: from 350 to 10, the bearings 355 and 5 are in and 180 is out. Equal
        // ends also come here and take in the full ellipse.
        return (b > a1 - kMargin && b < 360.0 + kMargin) || (b > -kMargin && b < a2 + kMargin);
    }
};

void PlotIfOnArc(DC& dc, int64_t cx, int64_t cy, int64_t x, int64_t y, const Arc& arc, COLORREF color)
{
    // Tested in 64 bits before the narrowing below. The centre is narrowed without a test, so the
    // caller must have checked its range.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        return;
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (!dc.PtVisible(px, py))
        return;
    if (arc.Contains(ScreenBearing(static_cast<int>(cx), static_cast<int>(cy), px, py)))
        dc.SetPixel(px, py, color);
}

void PlotFour(DC& dc, int64_t cx, int64_t cy, int64_t x, int64_t y, const Arc& arc, COLORREF color)
{
    // One computed offset serves all four quadrants by symmetry. On an axis two of the points
    // coincide, and the pixel is just set twice to the same colour.
    PlotIfOnArc(dc, cx, cy, cx + x, cy + y, arc, color);
    PlotIfOnArc(dc, cx, cy, cx - x, cy + y, arc, color);
    PlotIfOnArc(dc, cx, cy, cx + x, cy - y, arc, color);
    PlotIfOnArc(dc, cx, cy, cx - x, cy - y, arc, color);
}

} // namespace

void DrawEllipsePixels(DC& dc, const RECT& rect, POINT p1, POINT p2, COLORREF color)
{
    // Summed as doubles, since the sum of two large int coordinates could overflow. A rectangle
    // (10, 20, 110, 80) gives centre (60, 50) and half-axes 50 and 30.
    const int64_t cx = static_cast<int64_t>((double(rect.left) + rect.right + 1) * 0.5);
    const int64_t cy = static_cast<int64_t>((double(rect.top) + rect.bottom + 1) * 0.5);
    const int64_t a = static_cast<int64_t>((double(rect.right) - rect.left + 1) * 0.5);
    const int64_t b = static_cast<int64_t>((double(rect.bottom) - rect.top + 1) * 0.5);
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX)
        return;
    const Arc arc{ScreenBearing(static_cast<int>(cx), static_cast<int>(cy), p1.x, p1.y),
                  ScreenBearing(static_cast<int>(cx), static_cast<int>(cy), p2.x, p2.y)};

    RECT clip{};
    if (dc.GetClipBox(&clip) == NULLREGION)
        return;
    if (cx + a < clip.left || cx - a >= clip.right || cy + b < clip.top || cy - b >= clip.bottom)
        return;

    if (std::llabs(a) > kWalkLimit || std::llabs(b) > kWalkLimit) {
        // The visible part of the same curve: one point per visible column where it is
        // flat and per visible row where it is steep.
        const double A = double(a), B = double(b);
        for (int64_t x = clip.left; x < clip.right; ++x) {
            const double dx = double(x - cx);
            if (std::fabs(dx) > A)
                continue;
            const int64_t dy = std::llround(B * std::sqrt(1 - (dx / A) * (dx / A)));
            // True where the curve is flatter than 45 degrees. The row loop below uses the
            // opposite test, so each stretch is left to the loop that leaves no gaps in it.
            if (B * B * std::fabs(dx) < A * A * double(dy)) {
                PlotIfOnArc(dc, cx, cy, x, cy + dy, arc, color);
                PlotIfOnArc(dc, cx, cy, x, cy - dy, arc, color);
            }
        }
        for (int64_t y = clip.top; y < clip.bottom; ++y) {
            const double dy = double(y - cy);
            if (std::fabs(dy) > B)
                continue;
            const int64_t dx = std::llround(A * std::sqrt(1 - (dy / B) * (dy / B)));
            if (B * B * double(dx) >= A * A * std::fabs(dy)) {
                PlotIfOnArc(dc, cx, cy, cx + dx, y, arc, color);
                PlotIfOnArc(dc, cx, cy, cx - dx, y, arc, color);
            }
        }
        return;
    }

    // Midpoint walk in two regions.
    PlotIfOnArc(dc, cx, cy, cx, cy - b, arc, color);
    PlotIfOnArc(dc, cx, cy, cx, cy + b, arc, color);
    // Doubles, because these products outgrow 32 bits: a half-axis of 65536 squared is already
    // 2^32.
    const double a2 = double(a) * a, b2 = double(b) * b;
    int64_t x = 0, y = b;
    double dx = 0, dy = 2 * a2 * y;
    // The ellipse equation at the midpoint (1, b - 0.5); negative means inside, so y stays. For
    // half-axes 50 and 30 it is 900 - 75000 + 625 = -73475, and the first step goes to (1, 30).
    double d1 = b2 - a2 * b + 0.25 * a2;
    while (dx < dy) {
        ++x;
        dx += 2 * b2;
        if (d1 < 0) {
            d1 += dx + b2;
        } else {
            --y;
            dy -= 2 * a2;
            d1 += dx - dy + b2;
        }
        PlotFour(dc, cx, cy, x, y, arc, color);
    }
    // From here the curve is steep, so y moves on every step. The midpoint is now (x + 0.5, y -
    // 1), and a positive value means it lies outside, so x stays.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * double(y - 1) * double(y - 1) - a2 * b2;
    while (y > 0) {
        --y;
        dy -= 2 * a2;
        if (d2 > 0) {
            d2 += a2 - dy;
        } else {
            ++x;
            dx += 2 * b2;
            d2 += dx - dy + a2;
        }
        PlotFour(dc, cx, cy, x, y, arc, color);
    }
}

namespace {

POINT CirclePoint(int cx, int cy, int r, int64_t i, int64_t n)
{
    const double t = 2.0 * double(i) * kPi / double(n);
    return POINT{static_cast<LONG>(r * std::cos(t) + cx + 0.5), static_cast<LONG>(cy - r * std::sin(t) + 0.5)};
}

} // namespace

void DrawCircle(DC& dc, int cx, int cy, int r)
{
    // About one point per pixel of circumference: radius 10 gives 62. A zero or negative radius
    // gives less than 1 and draws nothing.
    const int64_t n = static_cast<int64_t>(2.0 * r * kPi);
    if (n < 1)
        return;
    RECT clip{};
    if (dc.GetClipBox(&clip) == NULLREGION)
        return;
    // Nothing of the circle can show when its box misses the clip box, or when the
    // clip box lies wholly inside it.
    const double R = r;
    if (cx + R + 1 < clip.left || cx - R - 1 > clip.right || cy + R + 1 < clip.top || cy - R - 1 > clip.bottom)
        return;
    // A disc is convex, so if all four corners are inside, the whole clip box is. The 2 pixels
    // leave room for rounding and the chords.
    auto inside = [&](double x, double y) { return std::hypot(x - cx, y - cy) < R - 2; };
    if (inside(clip.left, clip.top) && inside(clip.right, clip.top) && inside(clip.left, clip.bottom) &&
        inside(clip.right, clip.bottom))
        return;

    // Segment i runs between points i and i + 1 and stays in their angular sector, so
    // only the sectors that see the clip box are drawn. Point n is point 0.
    int64_t first = 0, last = n; // segments [first, last)
    // With the centre in or next to the clip box, segments in all directions may show, so the full
    // range stays.
    const bool centreNear = cx >= clip.left - 1 && cx <= clip.right + 1 && cy >= clip.top - 1 && cy <= clip.bottom + 1;
    if (!centreNear) {
        const double twoPi = 2.0 * kPi;
        const double x[4] = {double(clip.left) - 1, double(clip.right) + 1, double(clip.left) - 1, double(clip.right) + 1};
        const double y[4] = {double(clip.top) - 1, double(clip.top) - 1, double(clip.bottom) + 1, double(clip.bottom) + 1};
        const double base = std::atan2(cy - y[0], x[0] - cx);
        double lo = 0, hi = 0;
        for (int k = 1; k < 4; ++k) {
            double d = std::atan2(cy - y[k], x[k] - cx) - base;
            // Folds the difference into -pi to pi, so a box lying across the jump of atan2 still
            // gets one narrow range.
            d = std::remainder(d, twoPi);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        // Radius 1000 round (-900, 50) has 6283 points; a clip box from (0, 0) to (200, 100)
        // leaves segments -59 to 59. The 2 extra on each side absorb rounding.
        first = static_cast<int64_t>(std::floor((base + lo) * double(n) / twoPi)) - 2;
        last = static_cast<int64_t>(std::ceil((base + hi) * double(n) / twoPi)) + 2;
        if (last - first >= n) {
            first = 0;
            last = n;
        }
    }
    // Brings negative and too large numbers back into 0 to n - 1: with n = 6283, point -59 is
    // point 6224. Point n becomes point 0, which closes a full circle.
    auto point = [&](int64_t i) { return CirclePoint(cx, cy, r, ((i % n) + n) % n, n); };
    const POINT start = point(first);
    dc.MoveToEx(start.x, start.y);
    for (int64_t i = first + 1; i <= last; ++i) {
        const POINT p = point(i);
        dc.LineTo(p.x, p.y);
    }
}
