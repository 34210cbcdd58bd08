// Bitmaps and blits: raster operations, colour/monochrome conversion, the mask
// steps of transparent drawing, stretching, DIBs checked against ImageMagick,
// icons and image lists.
#include "platform/gdi/ImageList.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which MakeDib treats as having no header.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A DIB file made by ImageMagick and the RGB pixels ImageMagick itself reads from it.
struct PeerDib {
    std::vector<uint8_t> file;
    std::vector<uint32_t> info; // header and palette, copied out of the file to an aligned place
    std::vector<uint8_t> rgb;
    int width = 0, height = 0, bits = 0;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    // The pixel data starts at the offset held in bytes 10 to 13 of the file. It is read with
    // memcpy because byte 10 is not on a 4-byte boundary. The file must hold at least 14 bytes, so
    // check bits before calling this.
    const void* Bits() const
    {
        uint32_t offset;
        std::memcpy(&offset, file.data() + 10, 4);
        return file.data() + offset;
    }
    // Row 0 is the top row, and rgb has no padding between rows: in a picture 13 wide, pixel (2,
    // 1) starts at byte (1 * 13 + 2) * 3 = 45.
    COLORREF At(int x, int y) const
    {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return RGB(p[0], p[1], p[2]);
    }
};

// Runs convert twice, first to write the BMP and then to read that same file back as raw RGB, so
// file and rgb describe one picture. If no usable file appears, width, height and bits stay 0 and
// the caller's assertion on bits ends the test before the pointers are used.
PeerDib MakeDib(const std::string& options, const std::string& name)
{
    const std::string path = std::string(::testing::TempDir()) + "/" + name + ".bmp";
    PeerDib dib;
    RunCommand("/usr/bin/convert -size 13x7 -seed 7 plasma:fractal " + options + " -compress None BMP3:" + path + " 2>&1");
    dib.file = ReadFile(path);
    dib.rgb = RunCommand("/usr/bin/convert " + path + " -depth 8 rgb:- 2>/dev/null");
    // 54 bytes are the 14-byte file header and the 40-byte BITMAPINFOHEADER. Anything that short
    // has no pixels, and a shorter file would make the header reads run past its end.
    if (dib.file.size() > 54) {
        // Rounds the byte count up to whole 32-bit words so the copy fits: 57 bytes after the file
        // header need (57 + 3) / 4 = 15 words.
        dib.info.resize((dib.file.size() - 14 + 3) / 4);
        std::memcpy(dib.info.data(), dib.file.data() + 14, dib.file.size() - 14);
        dib.width = dib.Info()->bmiHeader.biWidth;
        dib.height = dib.Info()->bmiHeader.biHeight;
        dib.bits = dib.Info()->bmiHeader.biBitCount;
    }
    return dib;
}

TEST(Dib, StretchDIBitsDrawsBottomUpDibsOfEveryDepthAsImageMagickReadsThem)
{
    struct Case {
        const char* options;
        int bits;
    } cases[] = {{"-colors 2 -type Palette", 1}, {"-colors 16", 4}, {"-colors 200", 8}, {"-type TrueColor", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const PeerDib dib = MakeDib(c.options, "depth" + std::to_string(c.bits));
        ASSERT_EQ(dib.bits, c.bits) << "ImageMagick (/usr/bin/convert) must write the DIB";
        // At indexes rgb without a bounds check, so the full 273 bytes must be there before any
        // pixel is compared.
        ASSERT_EQ(dib.rgb.size(), 13u * 7u * 3u);
        ASSERT_GT(dib.height, 0) << "bottom-up";

        Canvas whole(20, 20, RGB(9, 9, 9));
        // The result is the number of scan lines, here all 7. The offset (1, 2) leaves a border of
        // canvas in which stray writes would show.
        EXPECT_EQ(whole.dc().StretchDIBits(1, 2, 13, 7, 0, 0, 13, 7, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(whole.at(x + 1, y + 2), dib.At(x, y)) << x << "," << y;
        // The box is tested with inequalities because a picture pixel that happens to be (9, 9, 9)
        // would not count as changed and could make the box smaller.
        const Box changed = Bounds(whole.Changed(RGB(9, 9, 9)));
        EXPECT_TRUE(changed.left >= 1 && changed.top >= 2 && changed.right <= 13 && changed.bottom <= 8) << changed;

        // A part: the source corner counts from the bottom row of a bottom-up DIB.
        Canvas part(10, 10, RGB(9, 9, 9));
        // Source y 1 with height 3 means rows 1 to 3 counted from the bottom. Counted from the top
        // of a 7-row picture that block starts at row 7 - (1 + 3) = 3.
        part.dc().StretchDIBits(0, 0, 5, 3, 2, 1, 5, 3, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(part.at(x, y), dib.At(2 + x, 7 - (1 + 3) + y)) << x << "," << y;
        EXPECT_EQ(part.at(5, 0), RGB(9, 9, 9));

        // Doubled: each source pixel becomes a 2 x 2 block.
        Canvas twice(30, 20);
        // 26 x 14 is exactly twice 13 x 7, so destination columns 0 and 1 both show source column
        // 0, columns 2 and 3 show column 1, and so on.
        twice.dc().StretchDIBits(0, 0, 26, 14, 0, 0, 13, 7, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 26; ++x)
                ASSERT_EQ(twice.at(x, y), dib.At(x / 2, y / 2));
    }
}

TEST(Dib, TopDownDibsAndMalformedHeaders)
{
    PeerDib dib = MakeDib("-type TrueColor", "topdown");
    ASSERT_EQ(dib.bits, 24);
    // DIB rows are padded to a multiple of 4 bytes: 13 pixels of 3 bytes take 39 bytes, which
    // become 40.
    const size_t stride = (13 * 3 + 3) / 4 * 4;
    std::vector<uint8_t> flipped(stride * 7);
    const auto* bits = static_cast<const uint8_t*>(dib.Bits());
    // Reverses the order of the rows, padding included, so the same picture is stored top row
    // first. The negative biHeight set below is what tells the reader of that order.
    for (int r = 0; r < 7; ++r)
        std::memcpy(flipped.data() + r * stride, bits + (6 - r) * stride, stride);
    // One BITMAPINFO is enough to copy here because a 24-bit DIB needs no palette after its
    // header.
    BITMAPINFO info = *dib.Info();
    info.bmiHeader.biHeight = -7;
    Canvas canvas(13, 7);
    EXPECT_EQ(canvas.dc().StretchDIBits(0, 0, 13, 7, 0, 0, 13, 7, flipped.data(), &info, DIB_RGB_COLORS, SRCCOPY), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(canvas.at(x, y), dib.At(x, y));

    // Each function spoils one field of an otherwise good header: depth, compression, negative
    // width, zero height, header size, and a width whose 24-bit rows would need 6,000,000,000
    // bytes, more than 32 bits can count.
    for (auto breakIt : std::vector<void (*)(BITMAPINFOHEADER&)>{
             [](BITMAPINFOHEADER& h) { h.biBitCount = 16; },
             [](BITMAPINFOHEADER& h) { h.biCompression = 1; },
             [](BITMAPINFOHEADER& h) { h.biWidth = -3; },
             [](BITMAPINFOHEADER& h) { h.biHeight = 0; },
             [](BITMAPINFOHEADER& h) { h.biSize = 12; },
             [](BITMAPINFOHEADER& h) { h.biWidth = 2000000000; },
         }) {
        BITMAPINFO bad = *dib.Info();
        breakIt(bad.bmiHeader);
        Canvas untouched(13, 7);
        // A rejected header gives 0 lines and must leave the canvas as it was; a partly drawn
        // picture would fail the next check.
        EXPECT_EQ(untouched.dc().StretchDIBits(0, 0, 13, 7, 0, 0, 13, 7, flipped.data(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_TRUE(untouched.Changed().empty());
    }
}

// A small colour picture with a known layout: column x has colour (20x, 0, 0), row 2 is green.
void Paint(Surface& s)
{
    // Row takes pixel values, not COLORREFs, hence the conversion; 0x00FF00 is green whichever end
    // red is at. Keep the surface to 13 columns or fewer, as 20 * 12 = 240 still fits a colour
    // byte and 20 * 13 does not.
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            s.Row(y)[x] = y == 2 ? 0x00FF00 : PixelFromColor(RGB(20 * x, 0, 0));
}

TEST(Blit, CopiesAndCombinesWithTheTernaryOperations)
{
    Canvas src(8, 6);
    Paint(src.surface());
    struct Case {
        DWORD rop;
        // Gives the expected pixel from source s and destination d. Where a complement is taken,
        // the mask clears the top byte, which ~ would otherwise set.
        uint32_t (*f)(uint32_t s, uint32_t d);
    } cases[] = {
        {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
        {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
        {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
        {SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
        {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s & 0xFFFFFFu; }},
        {SRCERASE, [](uint32_t s, uint32_t d) { return s & ~d & 0xFFFFFFu; }},
        {DSTINVERT, [](uint32_t, uint32_t d) { return ~d & 0xFFFFFFu; }},
        {BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
        {WHITENESS, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
        {0x00990066 /* DSxn */, [](uint32_t s, uint32_t d) { return ~(s ^ d) & 0xFFFFFFu; }},
    };
    // Each operation starts from the same noise, as FillNoise uses a fixed seed, so the cases do
    // not depend on their order.
    for (const Case& c : cases) {
        Canvas dst(12, 10);
        FillNoise(dst.surface());
        const Surface before = dst.surface();
        EXPECT_TRUE(dst.dc().BitBlt(3, 2, 8, 6, &src.dc(), 0, 0, c.rop));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // The 8 x 6 block lands on columns 3 to 10 and rows 2 to 7. Outside it the noise
                // must survive, even for operations that ignore the source.
                const bool inside = x >= 3 && x < 11 && y >= 2 && y < 8;
                const uint32_t d = before.At(x, y);
                const uint32_t expected = inside ? c.f(src.surface().At(x - 3, y - 2), d) : d;
                ASSERT_EQ(dst.surface().At(x, y), expected) << std::hex << c.rop << std::dec << " at " << x << "," << y;
            }
    }
}

TEST(Blit, OverlappingCopyWithinOneBitmapScrolls)
{
    Canvas c(10, 10);
    Paint(c.surface());
    const Surface before = c.surface();
    // Source and destination overlap, shifted by (2, 1). Copying in place from the top left would
    // read pixels that were already overwritten, so the check is against the picture as it was
    // before.
    c.dc().BitBlt(2, 1, 8, 9, &c.dc(), 0, 0, SRCCOPY);
    for (int y = 1; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            ASSERT_EQ(c.surface().At(x, y), before.At(x - 2, y - 1));
}

TEST(Blit, ColourToMonochromeAndBackFollowTheBackgroundAndTextColours)
{
    Canvas colour(6, 4, RGB(255, 0, 255));
    colour.dc().SetPixel(1, 1, RGB(10, 200, 30));
    colour.dc().SetPixel(4, 2, RGB(255, 255, 255));

    HDC monoDc = CreateCompatibleDC(0);
    HBITMAP monoBits = CreateBitmap(6, 4, 1, 1, nullptr);
    DC& mono = *DcFromHandle(monoDc);
    HGDIOBJ old = mono.SelectObject(monoBits);
    // Going to monochrome, source pixels equal to the background colour of the source DC become
    // white and the others black. That is why the white pixel at (4, 2) is expected to turn black.
    colour.dc().SetBkColor(RGB(255, 0, 255));
    mono.BitBlt(0, 0, 6, 4, &colour.dc(), 0, 0, SRCCOPY);
    // This refers to the bitmap's own surface, so the line drawn further down is seen through it.
    // It must not be used once monoBits is deleted.
    const Surface& m = *BitmapSurface(monoBits);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool background = !((x == 1 && y == 1) || (x == 4 && y == 2));
            EXPECT_EQ(m.At(x, y), background ? 0xFFFFFFu : 0u) << x << "," << y;
        }

    Canvas back(6, 4);
    back.dc().SetTextColor(RGB(0, 0, 255));
    back.dc().SetBkColor(RGB(0, 128, 0));
    // Going back, white bits take the background colour of the destination DC and black bits its
    // text colour, so (0, 0) becomes green and (1, 1) blue.
    back.dc().BitBlt(0, 0, 6, 4, &mono, 0, 0, SRCCOPY);
    EXPECT_EQ(back.at(0, 0), RGB(0, 128, 0));
    EXPECT_EQ(back.at(1, 1), RGB(0, 0, 255));

    // Drawing onto a monochrome bitmap keeps it two-coloured.
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    mono.SelectObject(grey);
    mono.MoveToEx(0, 3);
    mono.LineTo(6, 3);
    // The light grey of the pen has to come out as white on this row, neither stored as grey nor
    // turned black.
    EXPECT_EQ(m.At(2, 3), 0xFFFFFFu);
    // The pen must leave the DC first, since DeleteObject refuses an object that is still
    // selected.
    mono.SelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(grey);
    mono.SelectObject(old);
    DeleteDC(monoDc);
    DeleteObject(monoBits);
}

TEST(Blit, MaskStepsDrawAPictureWithATransparentColour)
{
    // The picture: magenta is the transparent colour.
    Canvas picture(8, 8, RGB(255, 0, 255));
    // The right and bottom edges are exclusive, so the body covers pixels 2 to 5 both ways.
    RECT body{2, 2, 6, 6};
    picture.dc().FillSolidRect(&body, RGB(0, 90, 200));
    picture.dc().SetBkColor(RGB(255, 0, 255));

    HDC maskDc = CreateCompatibleDC(0);
    HBITMAP maskBits = CreateBitmap(8, 8, 1, 1, nullptr);
    DC& mask = *DcFromHandle(maskDc);
    HGDIOBJ old = mask.SelectObject(maskBits);
    // The mask becomes white where the picture is magenta and black on the body, because magenta
    // is the background colour of the source DC at this point.
    mask.BitBlt(0, 0, 8, 8, &picture.dc(), 0, 0, SRCCOPY);

    // The transparent parts of the picture must be black for the last XOR.
    picture.dc().SetBkColor(RGB(0, 0, 0));
    picture.dc().SetTextColor(RGB(255, 255, 255));
    // With these two colours the mask is inverted on its way in: white turns black and black turns
    // white. The AND therefore clears the magenta and keeps the body as it is.
    picture.dc().BitBlt(0, 0, 8, 8, &mask, 0, 0, SRCAND);

    Canvas screen(16, 16);
    FillNoise(screen.surface());
    const Surface before = screen.surface();
    screen.dc().SetBkColor(RGB(255, 255, 255));
    screen.dc().SetTextColor(RGB(0, 0, 0));
    // White background and black text carry the mask over unchanged. The AND keeps the screen
    // around the shape and makes a black hole for the body; the XOR then fills the hole, and the
    // black parts of the picture change nothing elsewhere.
    screen.dc().StretchBlt(4, 4, 8, 8, &mask, 0, 0, 8, 8, SRCAND);
    screen.dc().StretchBlt(4, 4, 8, 8, &picture.dc(), 0, 0, 8, 8, SRCINVERT);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The body starts at 2 in the picture and the picture at 4 on the screen, so it covers
            // 6 to 9.
            const bool body = x >= 6 && x < 10 && y >= 6 && y < 10;
            ASSERT_EQ(screen.at(x, y), body ? RGB(0, 90, 200) : ColorFromPixel(before.At(x, y))) << x << "," << y;
        }
    mask.SelectObject(old);
    DeleteDC(maskDc);
    DeleteObject(maskBits);
}

TEST(Blit, StretchMapsEachDestinationPixelCentreToTheNearestSourcePixel)
{
    Canvas src(8, 6);
    Paint(src.surface());
    Canvas big(16, 12), small(4, 3), mirrored(8, 6);
    big.dc().StretchBlt(0, 0, 16, 12, &src.dc(), 0, 0, 8, 6, SRCCOPY);
    // Halving picks the odd columns and rows: destination column 1 has its centre at 1.5, which is
    // 3.0 in the source, so it takes column 3. When doubling, column 5 maps to 5.5 / 2 = 2.75 and
    // takes column 2.
    small.dc().StretchBlt(0, 0, 4, 3, &src.dc(), 0, 0, 8, 6, SRCCOPY);
    // A negative width runs leftwards from x 7, so source column 0 lands in column 7 and column 7
    // in column 0.
    mirrored.dc().StretchBlt(7, 0, -8, 6, &src.dc(), 0, 0, 8, 6, SRCCOPY);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(big.surface().At(x, y), src.surface().At(x / 2, y / 2));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(small.surface().At(x, y), src.surface().At(2 * x + 1, 2 * y + 1));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(mirrored.surface().At(x, y), src.surface().At(7 - x, y));
}

TEST(Blit, PatBltUsesTheBrushAndDstInvertTwiceRestores)
{
    Canvas c(10, 10);
    FillNoise(c.surface());
    const Surface before = c.surface();
    c.dc().PatBlt(1, 1, 5, 5, DSTINVERT);
    EXPECT_FALSE(c.surface() == before);
    c.dc().PatBlt(1, 1, 5, 5, DSTINVERT);
    EXPECT_TRUE(c.surface() == before);
    HBRUSH b = CreateSolidBrush(RGB(7, 8, 9));
    c.dc().SelectObject(b);
    c.dc().PatBlt(2, 3, 4, 2, PATCOPY);
    // The filled block has 4 x 2 pixels. The noise around it is the same on each run, so the count
    // cannot vary by chance.
    EXPECT_EQ(c.WithColor(RGB(7, 8, 9)).size(), 8u);
    c.dc().SelectObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(Icons, MaskedIconKeepsTheScreenUnderItsMask)
{
    HBITMAP color = CreateBitmap(4, 4, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The diagonal is the visible part: black in the mask with blue in the colour bitmap.
            // Everywhere else a white mask goes with a black colour, which leaves the screen
            // alone.
            const bool opaque = x == y;
            BitmapSurface(color)->Row(y)[x] = opaque ? PixelFromColor(RGB(0, 0, 255)) : 0;
            BitmapSurface(mask)->Row(y)[x] = opaque ? 0 : 0xFFFFFF;
        }
    ICONINFO info;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, 0u);
    Canvas c(8, 8, RGB(200, 100, 0));
    EXPECT_TRUE(c.dc().DrawIcon(2, 2, icon));
    // The icon's diagonal from (0, 0) to (3, 3) is moved by the drawing position (2, 2).
    EXPECT_EQ(c.WithColor(RGB(0, 0, 255)), (PixelSet{{2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(c.Changed(RGB(200, 100, 0)).size(), 4u);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(c.dc().DrawIcon(2, 2, icon));
    // The icon does not take over the two bitmaps it was made from, so they are deleted here.
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(ImageLists, AStripWithAMaskColourBecomesTransparentImages)
{
    Surface strip(12, 4, false, 0xFFFFFF);
    // Three 4 x 4 images lie side by side. Image i has one pixel per row in red 50 * (i + 1),
    // shifted by i: in image 1, row 0 has it at column 1 and row 3 at column 0.
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 4; ++y)
            strip.Row(y)[i * 4 + (y + i) % 4] = PixelFromColor(RGB(50 * (i + 1), 0, 0));
    HBITMAP bitmap = CreateBitmapFromSurface(strip);
    // Room is asked for one image only, so adding three makes the list grow.
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR | ILC_MASK, 1, 25);
    ASSERT_NE(list, 0u);
    // The result is the index of the first image added. The 12-pixel strip gives 12 / 4 = 3
    // images, so the second call starts at 3.
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 255, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 255, 255)), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);

    Canvas c(10, 10, RGB(0, 255, 0));
    EXPECT_TRUE(ImageList_Draw(list, 1, c.hdc(), 3, 3, ILD_TRANSPARENT));
    PixelSet expected;
    for (int y = 0; y < 4; ++y)
        expected.insert({3 + (y + 1) % 4, 3 + y});
    EXPECT_EQ(c.Changed(RGB(0, 255, 0)), expected);
    EXPECT_EQ(c.WithColor(RGB(100, 0, 0)), expected);
    // Six images have indexes 0 to 5, so 6 is the first one out of range.
    EXPECT_FALSE(ImageList_Draw(list, 6, c.hdc(), 0, 0, ILD_NORMAL));

    HICON icon = ImageList_GetIcon(list, 2, 0);
    Canvas d(10, 10, RGB(0, 255, 0));
    d.dc().DrawIcon(0, 0, icon);
    // Image 2 has red 50 * 3 = 150 and one pixel in each of its 4 rows; the equal count of changed
    // pixels shows that the white parts stayed transparent.
    EXPECT_EQ(d.WithColor(RGB(150, 0, 0)).size(), 4u);
    EXPECT_EQ(d.Changed(RGB(0, 255, 0)).size(), 4u);
    DestroyIcon(icon);
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(bitmap);
}

} // namespace
