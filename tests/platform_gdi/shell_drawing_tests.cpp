// The display drawing helpers and the compass rose.
#include "platform/gdi/SysColors.h"
#include "shell/drawing/CompassRose.h"
#include "shell/drawing/DrawHelpers.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <cmath>

namespace {

// Draws circles, ellipses and the compass rose on canvases and judges them by the pixels that
// changed, not by the calls made. Where the shape can be computed, a test checks distances, bounds
// or symmetry directly. Circles centred far outside the surface are compared with ReferenceCircle,
// a slow plain drawing of the same curve. The compass tests ask the rose for its diameter, centre
// and tick unit after a paint, then look for letters, ticks and needle at positions worked out
// from these. The Golden tests compare whole pictures by name.
constexpr double kPi = 3.1415926535897;

// Each radius gets a new canvas, because pixels left by a smaller circle would fail the distance
// check of the next one. The 1.5 pixel allowance covers rounding: for r = 10 a pixel may lie
// between 8.5 and 11.5 from the centre.
TEST(DrawCircle, ZeroRadiusDrawsNothingAndACircleStaysNearItsRadius)
{
    Canvas c(100, 100);
    DrawCircle(c.dc(), 50, 50, 0);
    EXPECT_TRUE(c.Changed().empty());
    for (int r : {1, 3, 10, 40}) {
        Canvas canvas(100, 100);
        DrawCircle(canvas.dc(), 50, 50, r);
        const PixelSet px = canvas.Changed();
        ASSERT_FALSE(px.empty());
        for (auto [x, y] : px) {
            const double d = std::hypot(x - 50, y - 50);
            EXPECT_LE(std::fabs(d - r), 1.5) << r << ": " << x << "," << y;
        }
        // Closed: the four extreme points are reached.
        EXPECT_EQ(Bounds(px), (Box{50 - r, 50 - r, 50 + r, 50 + r})) << r;
    }
}

// The circle drawn segment by segment, straight from its definition.
void ReferenceCircle(DC& dc, int cx, int cy, int r)
{
    // One segment per pixel of circumference, cut to a whole number: r = 5 gives 31.4 and so 31
    // steps. r must be at least 1, as n = 0 would make point() divide by zero.
    const int64_t n = static_cast<int64_t>(2.0 * r * kPi);
    auto point = [&](int64_t i) {
        const double t = 2.0 * double(i) * kPi / double(n);
        // The cast cuts towards zero, so adding 0.5 rounds to nearest only for positive values:
        // 0.4 and -1.2 both become 0. DrawCircle has to round the same way, or the pictures can
        // differ at the left and top edges of the surface.
        return POINT{static_cast<LONG>(r * std::cos(t) + cx + 0.5), static_cast<LONG>(cy - r * std::sin(t) + 0.5)};
    };
    dc.MoveToEx(point(0).x, point(0).y);
    for (int64_t i = 1; i < n; ++i)
        dc.LineTo(point(i).x, point(i).y);
    // LineTo leaves out its end pixel, but here that is the start pixel, already drawn by the
    // first segment.
    dc.LineTo(point(0).x, point(0).y);
}

TEST(DrawCircle, CirclesCentredFarAwayDrawExactlyTheirVisiblePart)
{
    struct Case {
        // The first four circles only cross the 48 x 32 surface: -60 + 100 puts a right edge at x
        // = 40, -19990 + 20000 a bottom at y = 10, 30000 - 29990 a left edge at x = 10, and 7080
        // along the diagonal is about 5006 each way, near (6, 6). The last circle lies wholly
        // inside.
        int cx, cy, r;
    } cases[] = {{-60, 20, 100}, {24, -19990, 20000}, {30000, 16, 29990}, {-5000, -5000, 7080}, {20, 16, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.cx << "," << k.cy << " r " << k.r);
        Canvas fast(48, 32), reference(48, 32);
        DrawCircle(fast.dc(), k.cx, k.cy, k.r);
        ReferenceCircle(reference.dc(), k.cx, k.cy, k.r);
        // Two empty pictures would be equal too, so the case must really reach the surface.
        EXPECT_FALSE(reference.Changed().empty());
        EXPECT_EQ(fast.Changed(), reference.Changed());
    }
    // A billion-pixel radius through the surface finishes and draws the visible arc.
    Canvas huge(48, 32);
    // The top of the circle is at 1000000016 - 1000000000 = 16, and 24 pixels to the side it has
    // dropped by less than a millionth of a pixel, so only row 16 may change. ReferenceCircle
    // would need over six billion segments here.
    DrawCircle(huge.dc(), 24, 1000000016, 1000000000);
    const PixelSet px = huge.Changed();
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px)
        EXPECT_EQ(y, 16);
}

TEST(DrawEllipsePixels, WholeEllipseLiesOnTheCurveAndIsSymmetric)
{
    Canvas c(80, 60);
    const RECT box{10, 10, 60, 40}; // centre (35, 25), half-axes 25, 15
    // Two equal points ask for the whole ellipse, not for an empty arc.
    DrawEllipsePixels(c.dc(), box, POINT{70, 25}, POINT{70, 25}, RGB(0, 0, 255));
    const PixelSet px = c.Changed();
    ASSERT_GT(px.size(), 100u);
    EXPECT_EQ(c.WithColor(RGB(0, 0, 255)), px);
    for (auto [x, y] : px) {
        const double u = (x - 35) / 25.0, v = (y - 25) / 15.0;
        // At the top, where the half-axis is 15, half a pixel of error moves the sum by about
        // 0.067 and passes, while a full pixel moves it by about 0.13 and fails.
        EXPECT_NEAR(u * u + v * v, 1.0, 0.12) << x << "," << y;
        EXPECT_TRUE(px.count({70 - x, y}));
        EXPECT_TRUE(px.count({x, 50 - y}));
    }
    // The right and bottom edges of the box are drawn too, whereas GDI's own Ellipse stops one
    // pixel short of them.
    EXPECT_EQ(Bounds(px), (Box{10, 10, 60, 40}));
}

TEST(DrawEllipsePixels, ArcRunsFromTheFirstBearingToTheSecond)
{
    struct Case {
        POINT p1, p2;
        bool (*inArc)(int dx, int dy); // offsets from the centre, y down
    } cases[] = {
        // Bearings grow anticlockwise from straight down (180): 270 to 360 is right to top.
        {{100, 30}, {40, -100}, [](int dx, int dy) { return dx >= 0 && dy <= 0; }},
        // 90 (left) to 180 (down): the lower-left quarter.
        {{-100, 30}, {40, 100}, [](int dx, int dy) { return dx <= 0 && dy >= 0; }},
        // Wrapping from 270 (right) round through 360 to 90 (left): the upper half.
        {{100, 30}, {-100, 30}, [](int, int dy) { return dy <= 0; }},
    };
    for (const Case& k : cases) {
        Canvas c(80, 60);
        // The points lie outside the box, so they can only give directions from the centre, not
        // ends on the curve. The inArc limits include the axes because the arcs end there.
        DrawEllipsePixels(c.dc(), RECT{9, 9, 70, 50}, k.p1, k.p2, RGB(255, 0, 0)); // centre (40, 30)
        const PixelSet px = c.Changed();
        ASSERT_GT(px.size(), 20u);
        for (auto [x, y] : px)
            EXPECT_TRUE(k.inArc(x - 40, y - 30)) << x << "," << y;
    }
}

TEST(DrawEllipsePixels, HugeEllipsesDrawTheirVisiblePartOnTheCurve)
{
    Canvas c(60, 40);
    // Centre (30, 1000020), half-axes 2e6 and 1e6: the top of the curve crosses row 20.
    DrawEllipsePixels(c.dc(), RECT{-1999970, 20, 2000030, 2000020}, POINT{0, 0}, POINT{0, 0}, RGB(0, 0, 0));
    // Thirty pixels from the centre line the curve has dropped only about 0.0001 pixel, so the
    // visible part is flat.
    const PixelSet px = c.Changed();
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px)
        EXPECT_EQ(y, 20);
}

// Pixels of exactly the letters' colour inside a 30 x 30 box centred on p.
PixelSet InkAround(const Canvas& c, POINT p)
{
    // Offsets from p are stored instead of positions, so one letter drawn in two places gives
    // equal sets.
    PixelSet s;
    for (int y = p.y - 15; y < p.y + 15; ++y)
        for (int x = p.x - 15; x < p.x + 15; ++x)
            if (c.at(x, y) == RGB(0, 0, 255))
                s.insert({x - p.x, y - p.y});
    return s;
}

PixelSet NeedlePixels(const Canvas& c, COLORREF shadow)
{
    PixelSet s;
    for (COLORREF k : {CompassRose::kNeedleFill, CompassRose::kNeedleHighlight, shadow}) {
        const PixelSet part = c.WithColor(k);
        s.insert(part.begin(), part.end());
    }
    return s;
}

TEST(Compass, DialFramesTheBackgroundAndPutsTheLettersAtTheirAngles)
{
    Canvas c(220, 200, RGB(1, 1, 1));
    CompassRose rose;
    rose.Paint(c.dc(), RECT{0, 0, 220, 200});
    EXPECT_EQ(rose.Diameter(), 195);
    EXPECT_EQ(rose.TickUnit(), 3);
    EXPECT_EQ(rose.Centre().x, 110);
    EXPECT_EQ(rose.Centre().y, 100);
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(219, 199), RGB(0, 0, 0));
    EXPECT_EQ(c.at(2, 2), CompassRose::kBackground);
    EXPECT_EQ(c.Changed(RGB(1, 1, 1)).size(), 220u * 200u) << "the whole client is painted";

    // 195 * 0.4375 = 85.3, the radius where the ticks start; the letters sit 28 pixels further in,
    // at about 57.3.
    const double r1 = std::fabs(195 * 0.5 - 195 * 0.0625);
    // Letters E, S, W, N at 0, 90, 180, 270 degrees, each one its own ink.
    std::vector<PixelSet> ink;
    for (int i = 0; i < 4; ++i) {
        ink.push_back(InkAround(c, rose.PointAt(90.0 * i, r1 - 28)));
        EXPECT_GT(ink.back().size(), 20u) << i;
    }
    // If E and N had the same ink, the rotation check at the end could pass with the letters left
    // in place.
    EXPECT_NE(ink[0], ink[1]);
    EXPECT_NE(ink[0], ink[3]);
    // Ticks every 30 degrees: magenta within a pixel of the middle of each minor tick.
    const PixelSet magenta = c.WithColor(RGB(255, 0, 255));
    for (int k = 0; k < 12; ++k) {
        // A minor tick is 195 * 0.05 = 9.75 pixels long, so its middle lies about 4.9 inside r1.
        const POINT p = rose.PointAt(30.0 * k, r1 - 195 * 0.05 / 2);
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || magenta.count({p.x + dx, p.y + dy});
        EXPECT_TRUE(found) << 30 * k;
    }

    // Rotation 90: N on the right, E at the bottom, with the same letter shapes.
    Canvas turned(220, 200);
    rose.SetRotation(90);
    rose.Paint(turned.dc(), RECT{0, 0, 220, 200});
    // PointAt takes screen angles that do not turn with the rose, so angle 0 is still on the right
    // and now shows N.
    EXPECT_EQ(InkAround(turned, rose.PointAt(0, r1 - 28)), ink[3]);
    EXPECT_EQ(InkAround(turned, rose.PointAt(90, r1 - 28)), ink[0]);
}

TEST(Compass, NeedleFollowsTheHeadingAtSeveralHeadings)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int heading : {0, 45, 90, 200, 315}) {
        SCOPED_TRACE(heading);
        Canvas c(200, 200);
        CompassRose rose;
        rose.SetRotation(heading);
        rose.SetValue(heading);
        rose.Paint(c.dc(), RECT{0, 0, 200, 200});
        const POINT centre = rose.Centre();
        const int D = rose.Diameter();
        // The long end points along the needle angle measured from straight up, clockwise.
        const double a = (heading / 360.0 + heading + 180) * kPi / 180;
        // (ux, uy) is a unit vector with y down. Heading 90 gives 0.25 + 90 + 180 = 270.25
        // degrees, which points left.
        const double ux = std::sin(a), uy = -std::cos(a);
        const PixelSet needle = NeedlePixels(c, shadow);
        ASSERT_GT(needle.size(), 50u);
        double far = 0, back = 0;
        for (auto [x, y] : needle) {
            // Splits the offset from the centre into a signed distance along the needle and a
            // distance from its line. With a tick unit of 3 the latter may reach 6.75 + 2.
            const double along = (x - centre.x) * ux + (y - centre.y) * uy;
            const double across = std::fabs(-(x - centre.x) * uy + (y - centre.y) * ux);
            EXPECT_LE(across, rose.TickUnit() * 18 * 0.125 + 2) << x << "," << y;
            far = std::max(far, along);
            back = std::min(back, along);
        }
        // Whole-number division: 195 / 3 = 65 for the long end and 195 / 6 = 32 for the short one.
        EXPECT_NEAR(far, D / 3, 2.5);
        EXPECT_NEAR(back, -(D / 6), 2.5);
        // The pivot is black.
        EXPECT_EQ(c.at(centre.x, centre.y), RGB(0, 0, 0));
        EXPECT_EQ(c.at(centre.x + 1, centre.y + 1), RGB(0, 0, 0));
    }
}

TEST(Compass, ASmallControlCollapsesTheNeedleSidesOntoItsLine)
{
    Canvas c(60, 100);
    CompassRose rose;
    rose.Paint(c.dc(), RECT{0, 0, 60, 100});
    EXPECT_EQ(rose.Diameter(), 55);
    // The needle's half-width is a multiple of the tick unit, so at 0 both sides fall on the
    // centre line.
    EXPECT_EQ(rose.TickUnit(), 0);
    const PixelSet needle = NeedlePixels(c, GetSysColor(COLOR_BTNSHADOW));
    ASSERT_FALSE(needle.empty());
    for (auto [x, y] : needle)
        EXPECT_LE(std::abs(x - rose.Centre().x), 1) << x << "," << y;
    const Box b = Bounds(needle);
    EXPECT_NEAR(b.bottom, 50 + 55 / 3, 1); // heading 0: the long end points down
    EXPECT_NEAR(b.top, 50 - 55 / 6, 1);
}

TEST(Compass, PaintingTwiceGivesTheSamePictureAndLeavesNoObjectsBehind)
{
    const GdiObjectCounts before = GetGdiObjectCounts();
    {
        // The inner block destroys canvases and rose before the second count, so objects they own
        // are not taken for leaks.
        Canvas a(150, 150), b(150, 150);
        CompassRose rose;
        rose.SetRotation(30);
        rose.SetValue(30);
        rose.Paint(a.dc(), RECT{0, 0, 150, 150});
        rose.Paint(b.dc(), RECT{0, 0, 150, 150});
        EXPECT_TRUE(a.surface() == b.surface());
        // A paint with a clip box smaller than the client repaints only that part.
        Canvas part(150, 150, RGB(1, 1, 1));
        part.dc().IntersectClipRect(40, 50, 90, 80);
        rose.Paint(part.dc(), RECT{0, 0, 150, 150});
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 150; ++x) {
                // The right and bottom of a clip box are exclusive: columns 40 to 89 and rows 50
                // to 79.
                const bool inside = x >= 40 && x < 90 && y >= 50 && y < 80;
                ASSERT_EQ(part.at(x, y), inside ? a.at(x, y) : RGB(1, 1, 1)) << x << "," << y;
            }
    }
    const GdiObjectCounts after = GetGdiObjectCounts();
    EXPECT_EQ(after.pens, before.pens);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.fonts, before.fonts);
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.dcs, before.dcs);
}

TEST(Golden, CompassRoseAtSeveralHeadings)
{
    for (int heading : {0, 45, 200}) {
        Canvas c(160, 150);
        CompassRose rose;
        rose.SetRotation(heading);
        rose.SetValue(heading);
        rose.Paint(c.dc(), RECT{0, 0, 160, 150});
        ExpectMatchesGolden(c.surface(), "compass_" + std::to_string(heading));
    }
}

TEST(Golden, DrawingHelpers)
{
    Canvas c(120, 90);
    DrawCircle(c.dc(), 30, 30, 25);
    DrawCircle(c.dc(), 30, 30, 3);
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 160, 0));
    c.dc().SelectObject(green);
    DrawCircle(c.dc(), 150, 80, 70);
    // A pen must be out of the DC before DeleteObject can free it.
    c.dc().SelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(green);
    // Red runs from the right to the top, the upper-right quarter; blue below it runs from the
    // left through the bottom to the right.
    DrawEllipsePixels(c.dc(), RECT{60, 5, 115, 40}, POINT{115, 22}, POINT{87, 5}, RGB(255, 0, 0));
    DrawEllipsePixels(c.dc(), RECT{60, 5, 115, 40}, POINT{60, 22}, POINT{115, 22}, RGB(0, 0, 255));
    DrawEllipsePixels(c.dc(), RECT{10, 60, 50, 85}, POINT{0, 0}, POINT{0, 0}, RGB(128, 0, 128));
    ExpectMatchesGolden(c.surface(), "drawing_helpers");
}

} // namespace
