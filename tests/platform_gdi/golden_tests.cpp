// One committed picture per family of primitives. The pixel rules themselves are
// asserted in the other tests; these pictures catch any change of the whole.
#include "platform/gdi/ImageList.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <cmath>

namespace {

// Selects a new object for the scope and deletes it afterwards.
class Use {
public:
    // Takes over the new object and keeps the one it replaces. The DC is held by reference and
    // must outlive this object.
    Use(DC& dc, HGDIOBJ object) : dc_(dc), object_(object), old_(dc.SelectObject(object)) {}
    ~Use()
    {
        // The old object goes back first, because a selected object must not be deleted. Nested
        // uses unwind in reverse order.
        dc_.SelectObject(old_);
        DeleteObject(object_);
    }

private:
    DC& dc_;
    HGDIOBJ object_, old_;
};

TEST(Golden, Lines)
{
    Canvas c(160, 120);
    DC& dc = c.dc();
    // A fan of thin lines in every octant.
    for (int i = 0; i < 16; ++i) {
        // Steps of 22.5 degrees, so 16 of them close the circle. The casts cut towards zero: i = 1
        // gives offsets 32.3 and 13.4, so the line ends at (72, 53).
        const double t = i * 3.14159265 / 8;
        dc.MoveToEx(40, 40);
        dc.LineTo(40 + static_cast<int>(35 * std::cos(t)), 40 + static_cast<int>(35 * std::sin(t)));
    }
    {
        Use pen(dc, CreatePen(PS_SOLID, 2, RGB(200, 0, 0)));
        const POINT zig[] = {{90, 10}, {150, 20}, {95, 35}, {150, 50}, {100, 70}};
        dc.Polyline(zig, 5);
    }
    {
        Use pen(dc, CreatePen(PS_DASH, 1, RGB(0, 0, 200)));
        // In opaque mode the gaps between dashes take this colour; the second line, drawn
        // transparent, leaves them as they were.
        dc.SetBkColor(RGB(255, 220, 0));
        dc.MoveToEx(5, 85);
        dc.LineTo(155, 95);
        dc.SetBkMode(TRANSPARENT);
        dc.MoveToEx(5, 100);
        dc.LineTo(155, 110);
        dc.SetBkMode(OPAQUE);
    }
    {
        RECT r{100, 75, 150, 118};
        dc.FillSolidRect(&r, RGB(0, 128, 0));
        // The result is ~(dst ^ pen): the red line stays red on white, but over the green box (0,
        // 128, 0) it becomes (0, 127, 255).
        dc.SetROP2(R2_NOTXORPEN);
        Use pen(dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.MoveToEx(90, 80);
        dc.LineTo(158, 116);
        dc.SetROP2(R2_COPYPEN);
    }
    // The x distance of 2,000,000,000 just fits a 32-bit int. The line crosses the canvas near y =
    // 89.5, halfway between its end points.
    dc.MoveToEx(-1000000000, 119);
    dc.LineTo(1000000000, 60);
    ExpectMatchesGolden(c.surface(), "lines");
}

TEST(Golden, Shapes)
{
    Canvas c(160, 120);
    DC& dc = c.dc();
    {
        Use brush(dc, CreateSolidBrush(RGB(255, 200, 0)));
        dc.Rectangle(5, 5, 45, 35);
        dc.Ellipse(50, 5, 100, 35);
        // Declared after the brush, so it is undone before it; both shapes below still use the
        // yellow brush.
        Use pen(dc, CreatePen(PS_SOLID, 2, RGB(0, 0, 180)));
        dc.Ellipse(105, 5, 155, 45);
        dc.Rectangle(5, 40, 45, 70);
    }
    {
        Use brush(dc, CreateSolidBrush(RGB(0, 160, 255)));
        dc.SelectObject(GetStockObject(NULL_PEN));
        dc.Rectangle(50, 40, 70, 60);
        dc.Ellipse(75, 40, 100, 65);
        dc.SelectObject(GetStockObject(BLACK_PEN));
        // The sides cross, so the default alternate mode leaves the centre empty. The second star
        // is the same one moved 40 pixels right and filled by winding, centre included.
        const POINT star[] = {{20, 75}, {31, 110}, {2, 88}, {38, 88}, {9, 110}};
        dc.Polygon(star, 5);
        dc.SetPolyFillMode(WINDING);
        const POINT star2[] = {{60, 75}, {71, 110}, {42, 88}, {78, 88}, {49, 110}};
        dc.Polygon(star2, 5);
    }
    dc.SelectObject(GetStockObject(HOLLOW_BRUSH));
    dc.Rectangle(85, 70, 120, 115);
    {
        Use pen(dc, CreatePen(PS_SOLID, 1, RGB(200, 0, 0)));
        // The last four numbers are points whose directions from the centre bound the arc, which
        // runs counter-clockwise. This one goes from the right to the top, a quarter; the next
        // goes from the left through the bottom to the right.
        dc.Arc(105, 60, 155, 110, 155, 85, 130, 60);
        dc.Arc(120, 75, 150, 105, 120, 90, 150, 90);
    }
    dc.SelectObject(GetStockObject(WHITE_BRUSH));
    ExpectMatchesGolden(c.surface(), "shapes");
}

TEST(Golden, Text)
{
    Canvas c(200, 140);
    DC& dc = c.dc();
    dc.TextOut(2, 2, L"System 系统", 9);
    {
        // A negative height asks for a character height, not a cell height; width 0 keeps the
        // font's own proportions.
        Use font(dc, CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma"));
        dc.SetTextColor(RGB(0, 0, 255));
        dc.SetBkColor(RGB(255, 255, 160));
        dc.TextOut(2, 20, L"Bold 粗体", 7);
    }
    {
        Use font(dc, CreateFont(-14, 14, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial"));
        // Stays in force to the end of the test, so the grey box below shows behind its text.
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(160, 0, 0));
        dc.TextOut(2, 46, L"Wide 宽", 6);
    }
    {
        // Angles are in tenths of a degree counter-clockwise: 900 makes the text run straight up
        // from its start point.
        Use font(dc, CreateFont(-14, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial"));
        dc.SetTextColor(RGB(0, 120, 0));
        dc.TextOut(180, 130, L"Up 向上", 5);
    }
    {
        Use font(dc, CreateFont(-16, 0, 300, 300, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetTextAlign(TA_BOTTOM | TA_LEFT);
        dc.TextOut(10, 130, L"30 度", 4);
        dc.SetTextAlign(TA_TOP | TA_LEFT);
    }
    RECT box{90, 60, 170, 100};
    dc.FillSolidRect(&box, RGB(220, 220, 220));
    // A length of -1 means the text ends at its terminator. DT_VCENTER has an effect only together
    // with DT_SINGLELINE.
    dc.DrawText(L"居中 Centre", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    RECT small{100, 104, 130, 122};
    dc.DrawText(L"Clipped 裁剪", -1, &small, DT_LEFT);
    ExpectMatchesGolden(c.surface(), "text");
}

TEST(Golden, Bitmaps)
{
    Canvas c(160, 100);
    DC& dc = c.dc();
    // A 4-bit bottom-up DIB with a palette, drawn 1:1 and stretched.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[16];
    } info{};
    info.h.biWidth = 8;
    info.h.biHeight = 6;
    info.h.biBitCount = 4;
    for (int i = 0; i < 16; ++i)
        info.colors[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 8), 0};
    // Eight pixels of 4 bits fill 4 bytes, so each row already ends on the 32-bit boundary a DIB
    // needs.
    uint8_t bits[6 * 4];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            bits[y * 4 + x] = uint8_t(((x * 2 + y) & 15) << 4 | ((x * 2 + 1 + y) & 15));
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
    dc.StretchDIBits(4, 4, 8, 6, 0, 0, 8, 6, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    dc.StretchDIBits(20, 4, 40, 30, 0, 0, 8, 6, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    dc.StretchDIBits(70, 4, 24, 24, 2, 1, 4, 4, bits, bmi, DIB_RGB_COLORS, SRCCOPY);

    // A sprite with a transparent colour through the mask steps, over a striped background.
    for (int x = 0; x < 160; x += 8) {
        RECT stripe{x, 50, x + 4, 100};
        dc.FillSolidRect(&stripe, RGB(0, 0, 0));
    }
    Canvas sprite(16, 16, RGB(255, 0, 255));
    HBRUSH blue = CreateSolidBrush(RGB(0, 90, 255));
    sprite.dc().SelectObject(blue);
    sprite.dc().Ellipse(1, 1, 15, 15);
    sprite.dc().SelectObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    // Copying colour to monochrome sets a bit where the source equals its background colour, so
    // this must come before the BitBlt: magenta gives 1, the disc 0.
    sprite.dc().SetBkColor(RGB(255, 0, 255));
    HDC maskDc = CreateCompatibleDC(0);
    HBITMAP maskBits = CreateBitmap(16, 16, 1, 1, nullptr);
    DC& mask = *DcFromHandle(maskDc);
    HGDIOBJ old = mask.SelectObject(maskBits);
    mask.BitBlt(0, 0, 16, 16, &sprite.dc(), 0, 0, SRCCOPY);
    // Going back to colour, 1 bits take the background colour and 0 bits the text colour. Black
    // and white here make SRCAND blacken the magenta and keep the disc.
    sprite.dc().SetBkColor(RGB(0, 0, 0));
    sprite.dc().SetTextColor(RGB(255, 255, 255));
    sprite.dc().BitBlt(0, 0, 16, 16, &mask, 0, 0, SRCAND);
    // The reverse colours keep the stripes where the mask is 1 and cut a black hole for the disc.
    // SRCINVERT then fills the hole, and the sprite's black surroundings change nothing.
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.StretchBlt(10, 55, 32, 32, &mask, 0, 0, 16, 16, SRCAND);
    dc.StretchBlt(10, 55, 32, 32, &sprite.dc(), 0, 0, 16, 16, SRCINVERT);
    // The mask itself as colours.
    dc.SetTextColor(RGB(200, 0, 0));
    dc.SetBkColor(RGB(255, 255, 200));
    dc.BitBlt(60, 60, 16, 16, &mask, 0, 0, SRCCOPY);
    mask.SelectObject(old);
    DeleteDC(maskDc);
    DeleteObject(maskBits);

    // An image list from a strip with white as the mask colour.
    Surface strip(24, 8, false, 0xFFFFFF);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k) {
            // The two diagonals never meet, since k and 7 - k differ for every k, and neither
            // colour is the white that gets masked out.
            strip.Row(k)[i * 8 + k] = PixelFromColor(RGB(0, 80 * i, 255));
            strip.Row(7 - k)[i * 8 + k] = PixelFromColor(RGB(255, 80 * i, 0));
        }
    HBITMAP stripBits = CreateBitmapFromSurface(strip);
    HIMAGELIST list = ImageList_Create(8, 8, ILC_MASK, 3, 1);
    ImageList_AddMasked(list, stripBits, RGB(255, 255, 255));
    for (int i = 0; i < 3; ++i)
        ImageList_Draw(list, i, c.hdc(), 90 + 12 * i, 70, ILD_TRANSPARENT);
    ImageList_Destroy(list);
    DeleteObject(stripBits);
    ExpectMatchesGolden(c.surface(), "bitmaps");
}

} // namespace
