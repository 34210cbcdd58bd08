// Device-context state: defaults, selection and deletion of objects, saved
// states, clipping, surface DCs with an origin, system colours.
#include "platform/gdi/ImageList.h"
#include "platform/gdi/SysColors.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <thread>

namespace {

TEST(DcState, ANewDcStartsWithTheDeviceDefaults)
{
    HDC h = CreateCompatibleDC(0);
    DC& dc = *DcFromHandle(h);
    EXPECT_EQ(dc.GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.GetCurrentObject(OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.GetCurrentObject(OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.GetTextAlign(), TA_TOP | TA_LEFT);
    EXPECT_EQ(dc.GetPolyFillMode(), ALTERNATE);
    // Starts away from the origin so that the zeros below can only come from the call.
    POINT p{5, 5};
    dc.GetCurrentPositionEx(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Until a bitmap is selected, a memory DC holds a monochrome one of a single pixel, so drawing
    // on it needs a SelectObject first, as Canvas does.
    BITMAP bm{};
    ASSERT_GT(GetObject(dc.GetCurrentObject(OBJ_BITMAP), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(GetObjectType(h), OBJ_MEMDC);
    DeleteDC(h);

    // Default pen and brush: black outline, white inside.
    Canvas c(20, 20, RGB(255, 0, 0));
    c.dc().Rectangle(2, 2, 12, 12);
    EXPECT_EQ(c.at(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.at(6, 6), RGB(255, 255, 255));
    // The right and bottom edges are exclusive: the outline ends at 11 and pixel (12, 12) keeps
    // the red.
    EXPECT_EQ(c.at(12, 12), RGB(255, 0, 0));
}

TEST(DcState, SelectedObjectsCannotBeDeletedAndEveryObjectIsCounted)
{
    // The later checks are differences from this point, so objects that exist already do not
    // matter.
    const GdiObjectCounts start = GetGdiObjectCounts();
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreatePointFont(90, L"Arial");
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(0);
    GdiObjectCounts now = GetGdiObjectCounts();
    EXPECT_EQ(now.pens, start.pens + 1);
    EXPECT_EQ(now.brushes, start.brushes + 1);
    EXPECT_EQ(now.fonts, start.fonts + 1);
    EXPECT_EQ(now.bitmaps, start.bitmaps + 1);
    EXPECT_EQ(now.dcs, start.dcs + 1);

    DC& d = *DcFromHandle(dc);
    EXPECT_EQ(d.SelectObject(pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(d.SelectObject(brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(d.SelectObject(font), GetStockObject(SYSTEM_FONT));
    // The DC's own first bitmap is kept because selecting it back is the way to release ours.
    const HGDIOBJ oldBitmap = d.SelectObject(bitmap);
    EXPECT_NE(oldBitmap, 0u);
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));

    // A bitmap lives in one memory DC at a time.
    HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(DcFromHandle(other)->SelectObject(bitmap), 0u);
    DeleteDC(other);

    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_FALSE(DeleteObject(o)) << "still selected";
    // Each call puts the former object back and returns the one it replaces, which confirms the
    // failed deletions left the selection intact. Only after this can the four objects be deleted.
    EXPECT_EQ(d.SelectObject(GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(d.SelectObject(GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_EQ(d.SelectObject(GetStockObject(SYSTEM_FONT)), font);
    EXPECT_EQ(d.SelectObject(oldBitmap), bitmap);
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_FALSE(DeleteObject(pen)) << "a deleted handle names nothing";
    // A dead handle is refused with 0 and the DC keeps its current pen.
    EXPECT_EQ(d.SelectObject(pen), 0u);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));

    now = GetGdiObjectCounts();
    EXPECT_EQ(now.pens, start.pens);
    EXPECT_EQ(now.brushes, start.brushes);
    EXPECT_EQ(now.fonts, start.fonts);
    EXPECT_EQ(now.bitmaps, start.bitmaps);
    EXPECT_EQ(now.dcs, start.dcs);

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), OBJ_BRUSH);
}

TEST(DcState, RestoreDcBringsBackObjectsColoursModesAndClip)
{
    Canvas c(40, 40);
    DC& dc = c.dc();
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // The result names this saved state, and RestoreDC takes it below to come back here past any
    // later save.
    const int first = dc.SaveDC();
    dc.SelectObject(red);
    dc.SetTextColor(RGB(1, 1, 1));
    dc.SetBkMode(TRANSPARENT);
    dc.SetROP2(R2_XORPEN);
    dc.IntersectClipRect(0, 0, 10, 10);
    dc.MoveToEx(7, 8);
    const int second = dc.SaveDC();
    EXPECT_EQ(second, first + 1);
    dc.SetTextColor(RGB(2, 2, 2));
    // -1 undoes the latest save only: the text colour goes from (2, 2, 2) back to (1, 1, 1), while
    // the red pen chosen before that save stays.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 1, 1));
    EXPECT_EQ(dc.GetCurrentObject(OBJ_PEN), red);
    // Returns to the state before the pen, colours, modes and clip were set.
    EXPECT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    // The 10 x 10 clip is gone and the box spans the whole canvas again.
    EXPECT_EQ(box.right, 40);
    // Restoring a state also removes it from the saved ones, so the same number cannot be used
    // twice.
    EXPECT_FALSE(dc.RestoreDC(first)) << "already restored";
    EXPECT_FALSE(dc.RestoreDC(0));
    EXPECT_TRUE(DeleteObject(red)) << "restore released the pen";
}

TEST(DcState, ClipRectanglesLimitEveryKindOfDrawing)
{
    Canvas c(40, 40);
    DC& dc = c.dc();
    // The clip keeps columns 10 to 29 and rows 12 to 24, as right and bottom are exclusive.
    EXPECT_EQ(dc.IntersectClipRect(10, 12, 30, 25), SIMPLEREGION);
    RECT box{};
    dc.GetClipBox(&box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 25);
    // Shares just the pixel (10, 12) with the clip, the smallest overlap that still counts as
    // visible.
    RECT corner{0, 0, 11, 13};
    EXPECT_TRUE(dc.RectVisible(&corner));
    // Begins at column 30, the first one past the clip, so touching edges do not count as overlap.
    RECT outside{30, 0, 40, 40};
    EXPECT_FALSE(dc.RectVisible(&outside));
    RECT all{0, 0, 40, 40};
    dc.FillRect(&all, GetStockObject(BLACK_BRUSH));
    dc.SelectObject(GetStockObject(BLACK_BRUSH));
    dc.Ellipse(-5, -5, 45, 45);
    dc.MoveToEx(0, 20);
    dc.LineTo(40, 20);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 10, L"clipped text", 12);
    // The fill, ellipse and line reach past the clip, and the text starts outside it. The
    // inclusive box ends at 30 - 1 = 29 and 25 - 1 = 24.
    EXPECT_EQ(Bounds(c.Changed()), (Box{10, 12, 29, 24}));

    HRGN region = CreateRectRgn(0, 0, 5, 5);
    // The region replaces the clip and is not combined with it: the two do not overlap, so an
    // intersection would have been empty.
    EXPECT_EQ(dc.SelectClipRgn(region), SIMPLEREGION);
    dc.GetClipBox(&box);
    EXPECT_EQ(box.right, 5);
    // A null region removes the clip, which brings back the full 40 columns.
    EXPECT_EQ(dc.SelectClipRgn(0), SIMPLEREGION);
    dc.GetClipBox(&box);
    EXPECT_EQ(box.right, 40);
    DeleteObject(region);
}

TEST(DcState, SurfaceDcDrawsAtItsOriginInsideItsArea)
{
    auto screen = std::make_shared<Surface>(100, 80);
    // DC coordinate (0, 0) is surface pixel (20, 30), and drawing is confined to the 40 x 20
    // pixels of the rectangle, which is given in surface coordinates.
    HDC h = CreateSurfaceDC(screen, POINT{20, 30}, RECT{20, 30, 60, 50});
    DC& dc = *DcFromHandle(h);
    EXPECT_EQ(GetObjectType(h), OBJ_DC);
    dc.SelectObject(GetStockObject(BLACK_BRUSH));
    dc.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(ColorFromPixel(screen->At(20, 30)), RGB(0, 0, 0));
    // The last pixel of the 10 x 10 square is (9, 9) in the DC, so (29, 39) on the surface; the
    // next one on the diagonal must still be white.
    EXPECT_EQ(ColorFromPixel(screen->At(29, 39)), RGB(0, 0, 0));
    EXPECT_EQ(ColorFromPixel(screen->At(30, 40)), RGB(255, 255, 255));
    RECT big{-100, -100, 200, 200};
    // Far larger than the area on each side, so the count below equals the 40 * 20 = 800 pixels of
    // the area only if the fill is cut there. The black square is painted over as well.
    dc.FillRect(&big, GetStockObject(GRAY_BRUSH));
    int changed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            changed += screen->At(x, y) != 0xFFFFFFu;
    EXPECT_EQ(changed, 40 * 20);
    RECT box{};
    dc.GetClipBox(&box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(dc.GetPixel(39, 19), RGB(128, 128, 128));
    // Column 40 is the first outside the area. The surface has a pixel there, yet the DC must not
    // give it out.
    EXPECT_EQ(dc.GetPixel(40, 19), CLR_INVALID);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    EXPECT_EQ(dc.SelectObject(bitmap), 0u) << "only memory DCs hold bitmaps";
    DeleteObject(bitmap);
    DeleteDC(h);
}

TEST(DcState, DifferentDcsDrawOnDifferentThreadsAtOnce)
{
    // Each run has its own canvas, DC and font, so the threads share nothing but the drawing
    // library itself. A difference from the run made alone would point to shared state inside it.
    auto draw = [](Surface* out) {
        Canvas c(120, 90);
        HFONT font = CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
        c.dc().SelectObject(font);
        for (int i = 0; i < 200; ++i) {
            c.dc().MoveToEx(i % 120, 0);
            c.dc().LineTo(119 - i % 120, 89);
            // The count is in characters: two Chinese ones, a space and six letters make 9.
            c.dc().TextOut(i % 50, i % 70, L"线程 thread", 9);
        }
        *out = c.surface();
        c.dc().SelectObject(GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    };
    Surface a, b, alone;
    std::thread t1(draw, &a), t2(draw, &b);
    t1.join();
    t2.join();
    // Runs only after both threads have ended, as the undisturbed reference.
    draw(&alone);
    EXPECT_TRUE(a == alone);
    EXPECT_TRUE(b == alone);
}

TEST(SysColors, FixedTableWithUnknownIndexesBlack)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // The flag bit marks a value as a system colour index and must be ignored in the lookup.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE | SYS_COLOR_INDEX_FLAG), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(255), RGB(0, 0, 0));
    // FillRect takes a system colour index + 1 in place of a brush.
    Canvas c(4, 4);
    RECT r{0, 0, 4, 4};
    // The + 1 keeps colour index 0 apart from a null brush handle.
    c.dc().FillRect(&r, HBRUSH(COLOR_BTNFACE + 1));
    EXPECT_EQ(c.at(3, 3), RGB(192, 192, 192));
    c.dc().FillRect(&r, GetSysColorBrush(COLOR_BTNSHADOW));
    EXPECT_EQ(c.at(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(c.dc().GetDeviceCaps(LOGPIXELSY), 96);
}

TEST(Frames, FocusRectTwiceRestoresAndFrameRectIsOnePixel)
{
    Canvas c(30, 30);
    FillNoise(c.surface());
    const Surface before = c.surface();
    RECT r{3, 4, 20, 25};
    // Drawn by inverting pixels, so the second identical call undoes the first; noise is used
    // because it would show any pixel not restored.
    c.dc().DrawFocusRect(&r);
    EXPECT_FALSE(c.surface() == before);
    c.dc().DrawFocusRect(&r);
    EXPECT_TRUE(c.surface() == before);

    Canvas f(30, 30);
    f.dc().FrameRect(&r, GetStockObject(BLACK_BRUSH));
    // The rectangle is 17 wide and 21 high. Two rows and two columns count the four corners twice,
    // hence the - 4, which gives 72.
    EXPECT_EQ(f.Changed().size(), size_t(2 * 17 + 2 * 21 - 4));
    EXPECT_EQ(Bounds(f.Changed()), (Box{3, 4, 19, 24}));

    Canvas e(30, 30);
    e.dc().Draw3dRect(&r, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(e.at(3, 4), RGB(255, 0, 0));
    // The second colour owns the top right and bottom left corners, where the two pairs of sides
    // meet.
    EXPECT_EQ(e.at(19, 4), RGB(0, 0, 255));
    EXPECT_EQ(e.at(3, 24), RGB(0, 0, 255));
    EXPECT_EQ(e.at(10, 10), RGB(255, 255, 255));
}

TEST(Frames, SunkenAndRaisedEdgesUseTheSystemColours)
{
    // An edge is two rings, each one pixel thick, with one colour for the top and left sides and
    // another for the bottom and right. BF_SOFT swaps the top-left colours of the two rings and
    // leaves the bottom-right ones as they were.
    struct Case {
        UINT edge, flags;
        int outerTL, outerBR, innerTL, innerBR;
    } cases[] = {
        {EDGE_SUNKEN, BF_RECT | BF_MIDDLE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_RAISED, BF_RECT | BF_MIDDLE, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW},
        {EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_SOFT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DLIGHT},
    };
    for (const Case& k : cases) {
        Canvas c(20, 20, RGB(1, 2, 3));
        RECT r{2, 3, 18, 17};
        // BF_ADJUST shrinks r by the two rings on each side, so left goes from 2 to 4 and bottom
        // from 17 to 15; the samples below use the original corners.
        EXPECT_TRUE(c.dc().DrawEdge(&r, k.edge, k.flags | BF_ADJUST));
        EXPECT_EQ(c.at(2, 3), GetSysColor(k.outerTL));
        EXPECT_EQ(c.at(17, 16), GetSysColor(k.outerBR));
        EXPECT_EQ(c.at(3, 4), GetSysColor(k.innerTL));
        EXPECT_EQ(c.at(16, 15), GetSysColor(k.innerBR));
        EXPECT_EQ(c.at(10, 10), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(c.at(1, 3), RGB(1, 2, 3));
        EXPECT_EQ(r.left, 4);
        EXPECT_EQ(r.bottom, 15);
        EXPECT_EQ(Bounds(c.Changed(RGB(1, 2, 3))), (Box{2, 3, 17, 16}));
    }
}

TEST(Text, AmpersandsMarkAnUnderlinedCharacterUnlessNoPrefix)
{
    HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    Canvas plain(200, 40), marked(200, 40), literal(200, 40);
    for (Canvas* c : {&plain, &marked, &literal}) {
        c->dc().SelectObject(font);
        c->dc().SetBkMode(TRANSPARENT);
    }
    RECT r{0, 0, 200, 40};
    // With DT_NOPREFIX the single ampersand is printed as it stands, which makes this the
    // reference without an underline.
    plain.dc().DrawText(L"Save & Exit", -1, &r, DT_NOPREFIX);
    RECT m = r;
    // The doubled ampersand prints one, and the single one prints nothing but underlines the x, so
    // the visible text equals that of plain.
    marked.dc().DrawText(L"Save && E&xit", -1, &m, 0);
    // The same characters, plus a one-pixel underline below the x.
    PixelSet extra;
    for (auto p : marked.Changed())
        if (!plain.Changed().count(p))
            extra.insert(p);
    // No pixel of the plain text may be missing either, so the underline is the only difference.
    for (auto p : plain.Changed())
        EXPECT_TRUE(marked.Changed().count(p));
    ASSERT_FALSE(extra.empty());
    SIZE before{}, x{};
    // The 8 characters before the x give its left edge.
    plain.dc().GetTextExtentPoint32(L"Save & E", 8, &before);
    plain.dc().GetTextExtentPoint32(L"x", 1, &x);
    TEXTMETRICW tm{};
    plain.dc().GetTextMetrics(&tm);
    // The underline is one row high and spans the advance width of the x: if the text before it
    // were 80 wide and the x 8, it would cover columns 80 to 87.
    EXPECT_EQ(Bounds(extra), (Box{before.cx, tm.tmAscent + 1, before.cx + x.cx - 1, tm.tmAscent + 1}));
    // Starts as 1 x 1 so that the width must come from the measuring call. That width must not
    // include the ampersands that are not printed.
    RECT calc{0, 0, 1, 1};
    literal.dc().DrawText(L"Save && E&xit", -1, &calc, DT_CALCRECT);
    SIZE whole{};
    plain.dc().GetTextExtentPoint32(L"Save & Exit", 11, &whole);
    EXPECT_EQ(calc.right, whole.cx);
    for (Canvas* c : {&plain, &marked, &literal})
        c->dc().SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

} // namespace
