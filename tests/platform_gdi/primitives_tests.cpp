// Pixel rules of lines and filled shapes, checked by counting and locating pixels.
#include "tests/platform_gdi/GdiTestUtil.h"

#include <cmath>
#include <functional>

namespace {

// The line starts at a, which is drawn, and ends at b, which is not.
struct LineCase {
    POINT a, b;
};

TEST(Lines, LineToCoversStartNotEndAndFollowsTheIdealLine)
{
    // Between them the cases run in both directions along x, steeper and flatter than 45 degrees,
    // exactly diagonal, and just one pixel long.
    const LineCase cases[] = {
        {{0, 0}, {10, 0}},  {{10, 0}, {0, 0}},   {{0, 0}, {0, 10}},  {{3, 3}, {13, 8}},
        {{3, 3}, {8, 13}},  {{20, 20}, {10, 10}}, {{5, 5}, {6, 5}},  {{30, 2}, {2, 17}},
        {{1, 25}, {40, 1}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y);
        Canvas canvas(48, 32);
        canvas.dc().MoveToEx(c.a.x, c.a.y);
        canvas.dc().LineTo(c.b.x, c.b.y);
        const PixelSet px = canvas.Changed();
        const int dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
        // The major axis is the one with the longer distance; an exact diagonal counts as x-major.
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        // One pixel per major step without the end point: (30, 2) to (2, 17) has distances 28 and
        // 15, so 28 pixels.
        EXPECT_EQ(px.size(), static_cast<size_t>(std::max(std::abs(dx), std::abs(dy))));
        EXPECT_TRUE(px.count({c.a.x, c.a.y}));
        EXPECT_FALSE(px.count({c.b.x, c.b.y}));
        std::set<int> majors;
        for (auto [x, y] : px) {
            EXPECT_EQ(canvas.at(x, y), RGB(0, 0, 0));
            // How far along the line the pixel lies. For a line drawn backwards both differences
            // are negative, so t still runs from 0 up to, but not including, 1. No case has equal
            // end points, so the divisor is never 0.
            const double t = xMajor ? double(x - c.a.x) / dx : double(y - c.a.y) / dy;
            EXPECT_GE(t, 0.0);
            EXPECT_LT(t, 1.0);
            const double ideal = xMajor ? c.a.y + t * dy : c.a.x + t * dx;
            // Half a pixel is allowed in either direction. On (3, 3) to (13, 8), x = 4 gives t =
            // 0.1 and an ideal y of 3.5, so row 3 and row 4 both pass.
            EXPECT_LE(std::fabs((xMajor ? y : x) - ideal), 0.5) << x << "," << y;
            majors.insert(xMajor ? x : y);
        }
        EXPECT_EQ(majors.size(), px.size()) << "one pixel per step of the major axis";
        // The current position moves to the end point although that pixel is left undrawn, so that
        // a following LineTo starts there and draws it.
        POINT pos;
        canvas.dc().GetCurrentPositionEx(&pos);
        EXPECT_EQ(pos.x, c.b.x);
        EXPECT_EQ(pos.y, c.b.y);
    }
}

TEST(Lines, ClosedPolylineDoesNotDoubleCornersAndOpenOneLeavesLastPoint)
{
    Canvas canvas(32, 32);
    const POINT square[] = {{4, 4}, {20, 4}, {20, 20}, {4, 20}, {4, 4}};
    // Inverting makes double drawing visible: a corner hit by both of its sides would turn white
    // again and be missing from the count.
    canvas.dc().SetROP2(R2_NOT);
    canvas.dc().Polyline(square, 5);
    // Every outline pixel inverted exactly once: 4 sides of 16.
    EXPECT_EQ(canvas.WithColor(RGB(0, 0, 0)).size(), 64u);
    EXPECT_EQ(canvas.Changed().size(), 64u);

    Canvas open(32, 32);
    // Four points give three sides of 16 pixels, 48 in all, and the last point (4, 20) stays
    // white.
    open.dc().Polyline(square, 4);
    EXPECT_EQ(open.Changed().size(), 48u);
    EXPECT_FALSE(open.Changed().count({4, 20}));
}

TEST(Lines, DashedPenRepeatsEighteenOnSixOffWithGapsInTheBackgroundWhenOpaque)
{
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas canvas(64, 8);
        HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
        HGDIOBJ old = canvas.dc().SelectObject(pen);
        canvas.dc().SetBkMode(mode);
        canvas.dc().SetBkColor(RGB(255, 0, 0));
        canvas.dc().MoveToEx(0, 3);
        canvas.dc().LineTo(60, 3);
        // The pattern repeats every 24 pixels: 17 is the last of a dash, 18 to 23 are gap and 24
        // starts the next dash. From x = 60 on the line has ended, so the canvas stays white in
        // both modes.
        for (int x = 0; x < 64; ++x) {
            COLORREF expected = RGB(255, 255, 255);
            if (x < 60)
                expected = (x % 24) < 18 ? RGB(0, 0, 255) : (mode == OPAQUE ? RGB(255, 0, 0) : RGB(255, 255, 255));
            EXPECT_EQ(canvas.at(x, 3), expected) << "x " << x << " mode " << mode;
        }
        canvas.dc().SelectObject(old);
        // Succeeds only because the old pen was selected back on the line before.
        EXPECT_TRUE(DeleteObject(pen));
    }
}

TEST(Lines, WidePenIsASquareBrushCentredOnTheLine)
{
    Canvas canvas(32, 32);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = canvas.dc().SelectObject(pen);
    canvas.dc().MoveToEx(10, 10);
    canvas.dc().LineTo(20, 10);
    // The 2 by 2 brush covers the line's pixel and the ones above and left of it. Positions 10 to
    // 19 therefore paint columns 9 to 19 and rows 9 and 10, which is 11 * 2 = 22 pixels.
    EXPECT_EQ(Bounds(canvas.Changed()), (Box{9, 9, 19, 10}));
    EXPECT_EQ(canvas.Changed().size(), 22u);
    canvas.dc().SelectObject(old);
    DeleteObject(pen);
}

struct ShapeCase {
    const char* name;
    std::function<void(DC&)> draw;
    // Inclusive on all four sides, unlike a RECT: a right edge of 25 in the call becomes 24 here.
    Box bounds;
};

// Three rules for the far edges meet here. Rectangle and Ellipse leave out right and bottom, and
// with a null pen they shrink by one more pixel. A polygon's fill also leaves them out, but its
// pen draws through the corner points themselves, so the outlined polygon reaches 25 and 20.
TEST(Shapes, FilledShapesLeaveOutRightAndBottomEdges)
{
    auto nullPen = [](DC& dc) { dc.SelectObject(GetStockObject(NULL_PEN)); };
    auto black = [](DC& dc) { dc.SelectObject(GetStockObject(BLACK_BRUSH)); };
    const ShapeCase cases[] = {
        {"Rectangle", [&](DC& dc) { black(dc); dc.Rectangle(5, 6, 25, 20); }, {5, 6, 24, 19}},
        {"Rectangle reversed corners", [&](DC& dc) { black(dc); dc.Rectangle(25, 20, 5, 6); }, {5, 6, 24, 19}},
        {"Rectangle null pen", [&](DC& dc) { black(dc); nullPen(dc); dc.Rectangle(5, 6, 25, 20); }, {5, 6, 23, 18}},
        {"Ellipse", [&](DC& dc) { black(dc); dc.Ellipse(5, 6, 25, 20); }, {5, 6, 24, 19}},
        {"Ellipse null pen", [&](DC& dc) { black(dc); nullPen(dc); dc.Ellipse(5, 6, 25, 20); }, {5, 6, 23, 18}},
        {"FillRect", [](DC& dc) { RECT r{5, 6, 25, 20}; dc.FillRect(&r, GetStockObject(BLACK_BRUSH)); }, {5, 6, 24, 19}},
        {"Polygon", [&](DC& dc) { black(dc); nullPen(dc); POINT p[] = {{5, 6}, {25, 6}, {25, 20}, {5, 20}}; dc.Polygon(p, 4); },
         {5, 6, 24, 19}},
        {"Polygon with pen", [&](DC& dc) { black(dc); POINT p[] = {{5, 6}, {25, 6}, {25, 20}, {5, 20}}; dc.Polygon(p, 4); },
         {5, 6, 25, 20}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each case, so a pen or brush selected by one case does not carry over
        // to the next.
        Canvas canvas(40, 30);
        c.draw(canvas.dc());
        const PixelSet px = canvas.Changed();
        EXPECT_EQ(Bounds(px), c.bounds);
        // Filled solid: every pixel in the box for the rectangular ones.
        if (std::string(c.name).rfind("Ellipse", 0) != 0) {
            // The + 1 is needed because the box is inclusive: the first rectangle has 20 * 14 =
            // 280 pixels. Ellipses are left out as they do not fill the corners of their box.
            EXPECT_EQ(px.size(), size_t(c.bounds.right - c.bounds.left + 1) * (c.bounds.bottom - c.bounds.top + 1));
        }
    }
}

TEST(Shapes, HollowBrushDrawsOnlyTheOutlineAndThePenOutlinesTheBrush)
{
    Canvas canvas(40, 30);
    canvas.dc().SelectObject(GetStockObject(HOLLOW_BRUSH));
    canvas.dc().Rectangle(5, 6, 25, 20);
    // The four corners belong to two sides each, so they are subtracted once: 40 + 28 - 4 = 64.
    EXPECT_EQ(canvas.Changed().size(), size_t(2 * 20 + 2 * 14 - 4));
    EXPECT_EQ(canvas.at(10, 10), RGB(255, 255, 255));

    // On a green canvas the red fill, the black outline and the untouched background can all be
    // told apart.
    Canvas filled(40, 30, RGB(0, 255, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    filled.dc().SelectObject(red);
    filled.dc().Ellipse(5, 6, 25, 20);
    EXPECT_EQ(filled.at(15, 13), RGB(255, 0, 0)); // inside
    EXPECT_EQ(filled.at(5, 13), RGB(0, 0, 0));    // left edge: outline
    EXPECT_EQ(filled.at(15, 6), RGB(0, 0, 0));    // top edge
    EXPECT_EQ(filled.at(5, 6), RGB(0, 255, 0));   // corner of the box stays
    filled.dc().SelectObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(Shapes, EllipseIsSymmetricAndTouchesEverySideOfItsBox)
{
    // Includes a box of a single pixel, a narrow one of 3 by 8, and sizes both even and odd.
    for (RECT r : {RECT{2, 3, 30, 20}, RECT{4, 4, 5, 5}, RECT{1, 1, 4, 9}, RECT{0, 0, 39, 29}}) {
        Canvas canvas(40, 30);
        canvas.dc().SelectObject(GetStockObject(BLACK_BRUSH));
        canvas.dc().Ellipse(r.left, r.top, r.right, r.bottom);
        const PixelSet px = canvas.Changed();
        EXPECT_EQ(Bounds(px), (Box{r.left, r.top, r.right - 1, r.bottom - 1}));
        for (auto [x, y] : px) {
            // Mirrors the pixel inside the box. With left 2 and right 30, column 2 maps to 29, the
            // last column inside the exclusive edge.
            EXPECT_TRUE(px.count({r.left + r.right - 1 - x, y}));
            EXPECT_TRUE(px.count({x, r.top + r.bottom - 1 - y}));
        }
    }
}

TEST(Shapes, ArcRunsCounterClockwiseFromStartToEnd)
{
    Canvas canvas(40, 40);
    // From the right (3 o'clock) to the top (12 o'clock): the upper-right quarter only.
    canvas.dc().Arc(0, 0, 40, 40, 40, 20, 20, 0);
    const PixelSet px = canvas.Changed();
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px) {
        // The box covers pixels 0 to 39, so its middle lies between 19 and 20; the limits leave
        // room for the pixel on either side.
        EXPECT_GE(x, 19);
        EXPECT_LE(y, 20);
    }
    Canvas full(40, 40);
    full.dc().Arc(0, 0, 40, 40, 40, 20, 40, 20);
    Canvas ellipse(40, 40);
    // The hollow brush keeps the ellipse to its outline, which is all that an arc draws.
    ellipse.dc().SelectObject(GetStockObject(HOLLOW_BRUSH));
    ellipse.dc().Ellipse(0, 0, 40, 40);
    EXPECT_EQ(full.Changed(), ellipse.Changed()) << "equal radials give the whole outline";
}

TEST(Shapes, PolygonFillModesDifferInTheCentreOfAStar)
{
    // Each side skips a corner, so the outline winds twice around the centre. Two is even, so
    // ALTERNATE leaves the centre empty while WINDING fills it; the tips are wound once and are
    // filled in both modes.
    const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas canvas(40, 40);
        canvas.dc().SelectObject(GetStockObject(NULL_PEN));
        canvas.dc().SelectObject(GetStockObject(BLACK_BRUSH));
        canvas.dc().SetPolyFillMode(mode);
        canvas.dc().Polygon(star, 5);
        EXPECT_EQ(canvas.at(20, 20), mode == WINDING ? RGB(0, 0, 0) : RGB(255, 255, 255));
        EXPECT_EQ(canvas.at(20, 6), RGB(0, 0, 0)); // a point of the star
    }
}

TEST(Pixels, SetPixelAndGetPixelHonourTheClip)
{
    Canvas canvas(10, 10);
    EXPECT_EQ(canvas.dc().SetPixel(3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(canvas.dc().GetPixel(3, 4), RGB(1, 2, 3));
    // Column 10 is the first one outside a canvas 10 wide.
    EXPECT_EQ(canvas.dc().SetPixel(10, 4, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(canvas.dc().GetPixel(-1, 0), CLR_INVALID);
    canvas.dc().IntersectClipRect(0, 0, 3, 3);
    // (5, 5) is on the surface but outside the new clip, so it is refused in the same way as a
    // point off the surface.
    EXPECT_EQ(canvas.dc().SetPixel(5, 5, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(canvas.Changed().size(), 1u);
}

// Each case draws with the DC's current pen, brush and mode.
struct DrawCase {
    const char* name;
    int penStyle, penWidth;
    std::function<void(DC&)> draw;
};

// Shared by the two tests below. Many entries cross themselves, have corners or join an outline to
// a fill, which is where one call could touch a pixel twice.
const DrawCase kDrawCases[] = {
    {"long line", PS_SOLID, 1, [](DC& dc) { dc.MoveToEx(-5, 3); dc.LineTo(70, 41); }},
    {"self-crossing polyline", PS_SOLID, 1,
     [](DC& dc) { POINT p[] = {{2, 2}, {50, 40}, {50, 2}, {2, 40}, {2, 2}, {50, 40}}; dc.Polyline(p, 6); }},
    {"wide polyline", PS_SOLID, 2,
     [](DC& dc) { POINT p[] = {{2, 2}, {50, 40}, {48, 3}, {5, 30}}; dc.Polyline(p, 4); }},
    {"dashed polyline", PS_DASH, 1,
     [](DC& dc) { POINT p[] = {{2, 2}, {60, 40}, {58, 2}, {3, 40}}; dc.Polyline(p, 4); }},
    {"star polygon winding", PS_SOLID, 1,
     [](DC& dc) { POINT p[] = {{30, 1}, {45, 44}, {2, 16}, {58, 16}, {13, 44}}; dc.SetPolyFillMode(WINDING); dc.Polygon(p, 5); }},
    {"star polygon wide pen", PS_SOLID, 2,
     [](DC& dc) { POINT p[] = {{30, 1}, {45, 44}, {2, 16}, {58, 16}, {13, 44}}; dc.Polygon(p, 5); }},
    {"rectangle", PS_SOLID, 1, [](DC& dc) { dc.Rectangle(3, 4, 50, 40); }},
    {"dashed rectangle", PS_DASH, 1, [](DC& dc) { dc.Rectangle(3, 4, 50, 40); }},
    {"wide rectangle", PS_SOLID, 2, [](DC& dc) { dc.Rectangle(3, 4, 50, 40); }},
    {"ellipse", PS_SOLID, 1, [](DC& dc) { dc.Ellipse(3, 4, 50, 40); }},
    {"wide ellipse", PS_SOLID, 2, [](DC& dc) { dc.Ellipse(3, 4, 51, 41); }},
    {"arc", PS_SOLID, 1, [](DC& dc) { dc.Arc(3, 4, 50, 40, 50, 4, 3, 40); }},
    {"null-pen ellipse", PS_NULL, 1, [](DC& dc) { dc.Ellipse(3, 4, 50, 40); }},
};

// Creates the pen and hands it back through the last parameter; the caller must pass it to
// Release. The brush stays the caller's own.
void Prepare(Canvas& c, const DrawCase& d, int rop, COLORREF penColor, HBRUSH brush, HPEN& pen)
{
    pen = CreatePen(d.penStyle, d.penWidth, penColor);
    c.dc().SelectObject(pen);
    c.dc().SelectObject(brush);
    c.dc().SetROP2(rop);
}

void Release(Canvas& c, HPEN pen)
{
    // Stock objects replace the pen and the brush before anything is deleted. The brush is not
    // deleted here because the cases share it.
    c.dc().SelectObject(GetStockObject(BLACK_PEN));
    c.dc().SelectObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
}

// Each of these modes is its own inverse: (d ^ p) ^ p = d, and inverting twice gives d again. The
// same drawing done twice must therefore leave no trace.
TEST(RasterOps, DrawingTwiceWithXorModesRestoresThePicture)
{
    HBRUSH brush = CreateSolidBrush(RGB(18, 200, 77));
    for (const DrawCase& d : kDrawCases)
        for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
            SCOPED_TRACE(testing::Message() << d.name << " rop " << rop);
            Canvas canvas(64, 48);
            // Noise gives the pixels differing values, so a restore that works only on a plain
            // background fails.
            FillNoise(canvas.surface());
            const Surface before = canvas.surface();
            HPEN pen;
            Prepare(canvas, d, rop, RGB(200, 40, 90), brush, pen);
            d.draw(canvas.dc());
            // Without this check a drawing that does nothing at all would pass.
            EXPECT_FALSE(canvas.surface() == before);
            d.draw(canvas.dc());
            EXPECT_TRUE(canvas.surface() == before);
            Release(canvas, pen);
        }
    // Deleted after the last Release, when no canvas has it selected any more.
    DeleteObject(brush);
}

TEST(RasterOps, OneCallChangesEachPixelOnce)
{
    // R2_NOT turns white to black once; a pixel hit twice would turn white again
    // and so be missing from what the same call covers in R2_COPYPEN black.
    for (const DrawCase& d : kDrawCases) {
        SCOPED_TRACE(d.name);
        Canvas copy(64, 48), invert(64, 48);
        HPEN p1, p2;
        // Black pen and brush on a white canvas make every pixel the call covers count as changed.
        Prepare(copy, d, R2_COPYPEN, RGB(0, 0, 0), GetStockObject(BLACK_BRUSH), p1);
        Prepare(invert, d, R2_NOT, RGB(0, 0, 0), GetStockObject(BLACK_BRUSH), p2);
        // An opaque dashed pen fills its gaps with the background colour. If that were white, the
        // gaps would not show in the copy, yet they would be inverted on the other canvas, and the
        // two sets would differ.
        copy.dc().SetBkColor(RGB(0, 0, 0));
        invert.dc().SetBkColor(RGB(0, 0, 0));
        d.draw(copy.dc());
        d.draw(invert.dc());
        EXPECT_FALSE(copy.Changed().empty());
        EXPECT_EQ(invert.Changed(), copy.Changed());
        Release(copy, p1);
        Release(invert, p2);
    }
}

TEST(RasterOps, BinaryOperationsFollowTheirTruthTables)
{
    // In each channel the two values contain all four pairs of a 0 or 1 bit, so one pixel tests
    // the whole truth table. For red, 0xF0 against 0xCC has each pair twice.
    const COLORREF dst = RGB(0xF0, 0x0F, 0x55), pen = RGB(0xCC, 0x33, 0xA5);
    struct Case {
        int rop;
        // Worked out channel by channel. For red, R2_MASKPENNOT is pen & ~dst = 0xCC & 0x0F =
        // 0x0C. The 0xFF masks drop the high bits that ~ sets in an int.
        COLORREF expected;
    } cases[] = {
        {R2_BLACK, RGB(0, 0, 0)},
        {R2_WHITE, RGB(255, 255, 255)},
        {R2_COPYPEN, pen},
        {R2_NOTCOPYPEN, RGB(0x33, 0xCC, 0x5A)},
        {R2_XORPEN, RGB(0xF0 ^ 0xCC, 0x0F ^ 0x33, 0x55 ^ 0xA5)},
        {R2_NOTXORPEN, RGB(0xFF & ~(0xF0 ^ 0xCC), 0xFF & ~(0x0F ^ 0x33), 0xFF & ~(0x55 ^ 0xA5))},
        {R2_NOT, RGB(0x0F, 0xF0, 0xAA)},
        {R2_NOP, dst},
        {R2_MASKPEN, RGB(0xF0 & 0xCC, 0x0F & 0x33, 0x55 & 0xA5)},
        {R2_MERGEPEN, RGB(0xF0 | 0xCC, 0x0F | 0x33, 0x55 | 0xA5)},
        {R2_MASKPENNOT, RGB(0xCC & 0x0F, 0x33 & 0xF0, 0xA5 & 0xAA)},
        {R2_MERGENOTPEN, RGB(0x33 | 0xF0, 0xCC | 0x0F, 0x5A | 0x55)},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, dst);
        HPEN p = CreatePen(PS_SOLID, 1, pen);
        canvas.dc().SelectObject(p);
        canvas.dc().SetROP2(c.rop);
        canvas.dc().MoveToEx(0, 1);
        // Draws x = 0 and 1 only, so the pixel at x = 3 can show that the rest of the row keeps
        // its colour.
        canvas.dc().LineTo(2, 1);
        EXPECT_EQ(canvas.at(0, 1), c.expected) << "rop " << c.rop;
        EXPECT_EQ(canvas.at(3, 1), dst);
        canvas.dc().SelectObject(GetStockObject(BLACK_PEN));
        DeleteObject(p);
    }
}

TEST(FarCoordinates, ShapesFarOutsideAreClippedNotStepped)
{
    // Distances between these points reach 2,000,000,000, which still fits a 32-bit int, but
    // products of them do not. Walking such a line pixel by pixel would take that many steps.
    constexpr int kFar = 1000000000;
    {
        Canvas canvas(48, 32);
        canvas.dc().MoveToEx(-kFar, -kFar);
        canvas.dc().LineTo(kFar, kFar);
        PixelSet diagonal;
        // The diagonal leaves the surface after 32 rows, although there are 48 columns.
        for (int i = 0; i < 32; ++i)
            diagonal.insert({i, i});
        EXPECT_EQ(canvas.Changed(), diagonal);
    }
    {
        // Rises by 2 over 2e9 pixels: row 6 across the whole surface, which lies near the middle.
        Canvas canvas(48, 32);
        canvas.dc().MoveToEx(-kFar, 5);
        canvas.dc().LineTo(kFar, 7);
        PixelSet row;
        for (int x = 0; x < 48; ++x)
            row.insert({x, 6});
        EXPECT_EQ(canvas.Changed(), row);
    }
    {
        Canvas canvas(48, 32);
        canvas.dc().SelectObject(GetStockObject(BLACK_BRUSH));
        canvas.dc().SelectObject(GetStockObject(NULL_PEN));
        canvas.dc().Rectangle(-kFar, -kFar, kFar, kFar);
        EXPECT_EQ(canvas.WithColor(RGB(0, 0, 0)).size(), 48u * 32u);
    }
    {
        Canvas canvas(48, 32);
        canvas.dc().SelectObject(GetStockObject(BLACK_BRUSH));
        // At the height of the surface the triangle is still about 1,000,000,000 pixels wide, so
        // it covers all of it and its outline lies far outside.
        const POINT tri[] = {{-kFar, -kFar}, {kFar, -kFar}, {0, kFar}};
        canvas.dc().Polygon(tri, 3);
        EXPECT_EQ(canvas.WithColor(RGB(0, 0, 0)).size(), 48u * 32u);
    }
    {
        // A flat ellipse a billion pixels wide: its top and bottom rows are outline here.
        Canvas canvas(48, 32);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        canvas.dc().SelectObject(red);
        // The surface sees only the middle of the ellipse, where the curve is practically flat.
        // Rows 10 and 29 are the first and last inside the box.
        canvas.dc().Ellipse(-kFar, 10, kFar, 30);
        for (int x = 0; x < 48; ++x) {
            EXPECT_EQ(canvas.at(x, 9), RGB(255, 255, 255));
            EXPECT_EQ(canvas.at(x, 10), RGB(0, 0, 0));
            EXPECT_EQ(canvas.at(x, 20), RGB(255, 0, 0));
            EXPECT_EQ(canvas.at(x, 29), RGB(0, 0, 0));
            EXPECT_EQ(canvas.at(x, 30), RGB(255, 255, 255));
        }
        canvas.dc().SelectObject(GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    }
    {
        Canvas canvas(48, 32);
        // A quarter circle from the right to the top whose nearest point is a billion pixels away,
        // so it must draw nothing here.
        canvas.dc().Arc(-kFar, -kFar, kFar, kFar, kFar, 0, 0, -kFar);
        // From the smallest to the largest int the distance is 4294967295, more than 32 signed
        // bits can hold. The line still follows y = x, and its 32 pixels are all that changes.
        canvas.dc().MoveToEx(INT32_MIN, INT32_MIN);
        canvas.dc().LineTo(INT32_MAX, INT32_MAX);
        EXPECT_EQ(canvas.Changed().size(), 32u);
    }
}

} // namespace
