// Drawing into a device context: plain, stretched and keyed by a background colour.
#include <gtest/gtest.h>

#include <memory>

#include "image/DibImage.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Surface.h"

namespace {

// Fills the target beforehand, so a pixel still this colour was not drawn on; none of the twelve
// colours set in Paletted() equals it.
constexpr COLORREF kPaper = RGB(200, 100, 50);

// A surface filled with kPaper and a DC over all of it. The destructor deletes the DC before the
// surface member is released.
struct Target {
    explicit Target(int w, int h)
        : surface(std::make_shared<Surface>(w, h, false, PixelFromColor(kPaper))),
          hdc(CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, w, h})) {}
    ~Target() { DeleteDC(hdc); }
    COLORREF At(int x, int y) const { return DcFromHandle(hdc)->GetPixel(x, y); }
    // Declared before hdc because members initialise in this order and the DC is made from the
    // surface.
    std::shared_ptr<Surface> surface;
    HDC hdc;
};

COLORREF ColorOf(const dib::RgbQuad& c) { return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// 4 x 3 paletted picture whose index is x + 4 * y (DIB rows from the bottom).
CDibImage Paletted() {
    CDibImage image(4, 3, 8);
    for (uint32_t i = 0; i < 12; ++i) image.SetPaletteColor(i, uint8_t(20 * i), uint8_t(255 - 20 * i), uint8_t(7 * i));
    // Keying on index 3 must therefore also leave out index 5, the pixel at x = 1, y = 1.
    image.SetPaletteColor(5, 20 * 3, 255 - 20 * 3, 7 * 3);  // entry 5 has entry 3's colour
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) image.SetPixelIndex(x, y, uint8_t(x + 4 * y));
    return image;
}

TEST(DibImageDraw, OwnSizeAndStretchWithoutKey) {
    CDibImage image = Paletted();
    Target target(20, 20);
    ASSERT_TRUE(image.Draw(target.hdc, 1, 2, -1, -1));
    // Picture row 0 is the bottom one, so target row y shows picture row 2 - y.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.At(1 + x, 2 + y), ColorOf(image.GetPixelColor(x, 2 - y))) << x << "," << y;
    EXPECT_EQ(target.At(5, 2), kPaper);

    ASSERT_TRUE(image.Draw(target.hdc, 10, 10, 8, 6));
    // Twice the size each way: drawn columns 6 and 7 both show picture column 3.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.At(10 + x, 10 + y), ColorOf(image.GetPixelColor(x / 2, 2 - y / 2)));
}

TEST(DibImageDraw, BackgroundIndexLeavesTheTargetWhateverTheCallersColours) {
    CDibImage image = Paletted();
    image.SetTransIndex(3);
    Target target(12, 8);
    // A caller that left odd text and background colours must not change the mask.
    DcFromHandle(target.hdc)->SetTextColor(RGB(255, 0, 0));
    DcFromHandle(target.hdc)->SetBkColor(RGB(0, 0, 255));
    ASSERT_TRUE(image.Draw(target.hdc, 2, 1, 8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t index = image.GetPixelIndex(x / 2, 2 - y / 2);
            // Index 3 covers columns 6 and 7 of drawn rows 4 and 5; index 5 covers columns 2 and 3
            // of rows 2 and 3.
            const COLORREF want = (index == 3 || index == 5) ? kPaper : ColorOf(image.GetPaletteColor(index));
            EXPECT_EQ(target.At(2 + x, 1 + y), want) << "index " << int(index);
        }
    EXPECT_EQ(DcFromHandle(target.hdc)->GetTextColor(), RGB(255, 0, 0));  // restored
}

TEST(DibImageDraw, TrueColourKeyIsTheStoredBackgroundColour) {
    CDibImage image(3, 1, 24);
    image.SetPixelColor(0, 0, RGB(1, 2, 3));
    image.SetPixelColor(1, 0, RGB(9, 9, 9));
    image.SetPixelColor(2, 0, RGB(1, 2, 3));
    // RgbQuad starts with blue, so this is RGB(1, 2, 3), the colour of the two outer pixels.
    image.SetTransColor(dib::RgbQuad{3, 2, 1, 0});
    image.SetTransIndex(0);
    Target target(3, 1);
    ASSERT_TRUE(image.Draw(target.hdc, 0, 0));
    EXPECT_EQ(target.At(0, 0), kPaper);
    EXPECT_EQ(target.At(1, 0), RGB(9, 9, 9));
    EXPECT_EQ(target.At(2, 0), kPaper);
}

TEST(DibImageDraw, NothingDrawnWhenDisabledOrEmpty) {
    CDibImage image = Paletted();
    Target target(6, 6);
    image.Enable(false);
    EXPECT_FALSE(image.Draw(target.hdc, 0, 0));
    // Enabled again, so the refusals below come from the zero width, the null DC and the empty
    // picture.
    image.Enable(true);
    EXPECT_FALSE(image.Draw(target.hdc, 0, 0, 0, 5));
    EXPECT_FALSE(image.Draw(0, 0, 0));
    CDibImage empty;
    EXPECT_FALSE(empty.Draw(target.hdc, 0, 0));
    // A false return is not enough: the target must also be untouched.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(target.At(x, y), kPaper);
}

}  // namespace
