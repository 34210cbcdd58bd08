// Exact transforms and free rotation with the interpolation kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image/DibImage.h"
#include "image/InterpolationKernels.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// Colours are compared after palette lookup, so indexed images pass when palettes and indices
// differ but show the same picture. rgbReserved is left out, so a difference in alpha goes
// unnoticed here and has to be tested separately.
bool SamePixels(const CDibImage& a, const CDibImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBpp() != b.GetBpp()) return false;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x) {
            const dib::RgbQuad p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
        }
    return true;
}

// An image of the given depth whose pixels differ as far as the depth allows.
CDibImage Patterned(uint32_t w, uint32_t h, uint32_t bpp) {
    CDibImage image(static_cast<int32_t>(w), static_cast<int32_t>(h), bpp);
    if (bpp == 24) {
        FillPattern(image);
    } else {
        // The multipliers 37, 11 and 1 are odd, so for i up to 255 no value repeats within a
        // channel modulo 256. That is why the tests below can tell palette entries apart by rgbRed
        // alone.
        for (uint32_t i = 0; i < image.GetHeader().biClrUsed; ++i)
            image.SetPaletteColor(i, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), static_cast<uint8_t>(i));
        // Indices climb by 3 along x and 7 along y and wrap at 256: pixel (69, 8) gets 263 - 256 =
        // 7. At 1 and 4 bits the value may exceed what the depth holds, and reducing it is left to
        // SetPixelIndex.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) image.SetPixelIndex(x, y, static_cast<uint8_t>(x * 3 + y * 7));
    }
    return image;
}

TEST(DibImageTransforms, QuarterTurnsMatchThePixelMapping) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        // Wider than a 64-pixel tile, so tile borders are crossed.
        const uint32_t w = 70, h = 9;
        CDibImage src = Patterned(w, h, bpp);
        src.AlphaCreate();
        src.AlphaSet(0, 0, 7);
        CDibImage right, left;
        ASSERT_TRUE(src.RotateRight(&right));
        ASSERT_TRUE(src.RotateLeft(&left));
        ASSERT_EQ(right.GetWidth(), h);
        ASSERT_EQ(right.GetHeight(), w);
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < h; ++x) {
                // Trace for w = 70 and h = 9: right(0, 0) comes from src(69, 0), the end of row 0,
                // and left(0, 0) in the next check from src(0, 8), the far end of column 0.
                ASSERT_EQ(right.GetPixelIndex(x, y), src.GetPixelIndex(w - 1 - y, x)) << bpp;
                ASSERT_EQ(left.GetPixelIndex(x, y), src.GetPixelIndex(y, h - 1 - x)) << bpp;
                ASSERT_EQ(right.GetPixelColor(x, y).rgbRed, src.GetPixelColor(w - 1 - y, x).rgbRed);
            }
        // Putting x = 0 and y = w - 1 into the right-turn mapping gives src(0, 0), the pixel whose
        // alpha was set to 7, so the alpha plane must turn with the pixels.
        EXPECT_EQ(right.AlphaGet(0, w - 1), 7);
        // A quarter turn each way, or two half turns, give the picture back.
        CDibImage back;
        ASSERT_TRUE(right.RotateLeft(&back));
        EXPECT_TRUE(SamePixels(back, src)) << bpp;
        CDibImage half(src);
        ASSERT_TRUE(half.Rotate180());
        // A Rotate180 that did nothing would pass the round trip below, so one moved corner is
        // checked after the first half turn.
        EXPECT_EQ(half.GetPixelIndex(0, 0), src.GetPixelIndex(w - 1, h - 1));
        ASSERT_TRUE(half.Rotate180());
        EXPECT_TRUE(SamePixels(half, src)) << bpp;
    }
}

TEST(DibImageTransforms, FlipMirrorAndNegative) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        // Odd sizes leave row 2 and column 6 mapped onto themselves, and 13 pixels do not fill
        // whole bytes at 1 or 4 bits, so the mirror has to cope with a partly used last byte.
        CDibImage src = Patterned(13, 5, bpp);
        CDibImage flipped(src), mirrored(src);
        ASSERT_TRUE(flipped.Flip());
        ASSERT_TRUE(mirrored.Mirror());
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 13; ++x) {
                ASSERT_EQ(flipped.GetPixelIndex(x, y), src.GetPixelIndex(x, 4 - y));
                ASSERT_EQ(mirrored.GetPixelColor(x, y).rgbRed, src.GetPixelColor(12 - x, y).rgbRed);
            }
        // Turning by 180 degrees is a flip and a mirror.
        CDibImage half(src);
        half.Rotate180();
        // flipped changes in place here, so this has to follow the loop that compares it with src.
        flipped.Mirror();
        EXPECT_TRUE(SamePixels(half, flipped)) << bpp;
    }
    CDibImage colour = Patterned(3, 2, 24);
    CDibImage inverted(colour);
    inverted.Negative();
    EXPECT_EQ(inverted.GetPixelColor(2, 1).rgbRed, 255 - colour.GetPixelColor(2, 1).rgbRed);
    CDibImage grey(4, 1, 8);
    grey.SetGrayPalette();
    grey.SetPixelIndex(1, 0, 10);
    grey.Negative();  // grey ramps invert their indices, not the palette
    EXPECT_EQ(grey.GetPixelIndex(1, 0), 245);
    EXPECT_TRUE(grey.IsGrayScale());
}

TEST(DibImageRotate, RightAnglesTakeTheExactTransforms) {
    CDibImage src = Patterned(3, 2, 24);
    CDibImage turned;
    // The last two arguments permit the shortcut for right angles and ask to keep the source size.
    // Here the shortcut is on and the size is free, so a 3 x 2 picture becomes 2 x 3.
    ASSERT_TRUE(src.Rotate(90, &turned, IM_BILINEAR, OM_BACKGROUND, nullptr, true, false));
    EXPECT_EQ(turned.GetWidth(), 2u);
    EXPECT_EQ(turned.GetHeight(), 3u);
    CDibImage exact;
    src.RotateRight(&exact);
    EXPECT_TRUE(SamePixels(turned, exact));

    CDibImage same;
    ASSERT_TRUE(src.Rotate(0, &same, IM_BILINEAR, OM_BACKGROUND, nullptr, true, false));
    EXPECT_TRUE(SamePixels(same, src));

    // Without the shortcut, nearest-neighbour sampling lands on the same pixels.
    for (float angle : {90.0f, -90.0f, 180.0f}) {
        CDibImage sampled, shortcut;
        CDibImage big = Patterned(21, 17, 24);
        ASSERT_TRUE(big.Rotate(angle, &sampled, IM_NEAREST_NEIGHBOUR, OM_BACKGROUND, nullptr, false, false));
        ASSERT_TRUE(big.Rotate(angle, &shortcut, IM_NEAREST_NEIGHBOUR, OM_BACKGROUND, nullptr, true, false));
        EXPECT_TRUE(SamePixels(sampled, shortcut)) << angle;
    }
}

TEST(DibImageRotate, KeepingTheSizeTurnsAboutTheCentre) {
    // A 9 x 9 square turns about pixel (4, 4) and fits its own frame at these angles, which is
    // what allows the kept-size result to be compared with the exact one pixel for pixel.
    CDibImage src = Patterned(9, 9, 24);
    for (float angle : {90.0f, 180.0f, -90.0f}) {
        CDibImage kept, exact;
        ASSERT_TRUE(src.Rotate(angle, &kept, IM_NEAREST_NEIGHBOUR, OM_BACKGROUND, nullptr, false, true));
        ASSERT_TRUE(src.Rotate(angle, &exact, IM_NEAREST_NEIGHBOUR, OM_BACKGROUND, nullptr, true, false));
        EXPECT_EQ(kept.GetWidth(), 9u);
        EXPECT_TRUE(SamePixels(kept, exact)) << angle;
    }
}

TEST(DibImageRotate, FortyFiveDegreesGrowsAndFillsCorners) {
    CDibImage src(100, 100, 24);
    src.Clear(200);
    const dib::RgbQuad red{0, 0, 255, 0};
    CDibImage out;
    ASSERT_TRUE(src.Rotate(45, &out, IM_BILINEAR, OM_COLOR, &red, true, false));
    // A 100-pixel square at 45 degrees spans 100 x (cos 45 + sin 45) = 141.4, cut to 141. The
    // corners of that larger square lie outside the turned picture and must take the colour passed
    // with OM_COLOR.
    EXPECT_EQ(out.GetWidth(), 141u);
    EXPECT_EQ(out.GetHeight(), 141u);
    for (auto [x, y] : {std::pair{0, 0}, {140, 0}, {0, 140}, {140, 140}}) {
        const dib::RgbQuad c = out.GetPixelColor(x, y, false);
        EXPECT_EQ(c.rgbRed, 255);
        EXPECT_EQ(c.rgbBlue, 0);
    }
    EXPECT_EQ(out.GetPixelColor(70, 70, false).rgbGreen, 200);
}

TEST(DibImageRotate, BilinearBorderBlendsTowardOverflowWithoutReadingBefore) {
    // The map's call: bilinear, background overflow. Left and bottom borders
    // sample x0 = -1 or y0 = -1 (run under ASan/valgrind, nothing may be read
    // before the buffer).
    CDibImage src(24, 20, 24);
    src.Clear(255);
    src.SetTransColor(dib::RgbQuad{0, 0, 0, 0});
    src.AlphaCreate();
    // x = -0.5 lies midway between the missing column -1 and column 0, so red comes to about 255 /
    // 2 = 127. The bounds leave the exact rounding open.
    const dib::RgbQuad c = src.GetPixelColorInterpolated(-0.5f, 10.0f, IM_BILINEAR, OM_BACKGROUND);
    EXPECT_GT(c.rgbRed, 100);  // half from the white pixel, half from black
    EXPECT_LT(c.rgbRed, 155);
    EXPECT_LT(c.rgbReserved, 255);
    const dib::RgbQuad inside = src.GetPixelColorInterpolated(5.5f, 5.5f, IM_BILINEAR, OM_BACKGROUND);
    EXPECT_EQ(inside.rgbRed, 255);
    EXPECT_EQ(inside.rgbReserved, 255);
    CDibImage out;
    ASSERT_TRUE(src.Rotate(30, &out, IM_BILINEAR, OM_BACKGROUND, nullptr, true, false));
}

TEST(DibImageRotate, OverflowCoordinates) {
    CDibImage image(10, 6, 8);
    // For 10 x 6, mirroring differs at the two ends: -1 becomes 1 without repeating pixel 0, while
    // 10 becomes 9 and repeats the last one. Wrapping takes the positive remainder, so 23 gives 3
    // and -6 gives 0. Repeating clamps to the nearest edge, and OM_COLOR leaves the coordinates
    // unchanged, still outside.
    struct Case {
        int method;
        int64_t x, y, wantX, wantY;
    } cases[] = {
        {OM_MIRROR, -1, 2, 1, 2},   {OM_MIRROR, 10, 2, 9, 2},   {OM_MIRROR, 3, 6, 3, 5},
        {OM_WRAP, -1, 7, 9, 1},     {OM_WRAP, 23, -6, 3, 0},    {OM_REPEAT, -4, 99, 0, 5},
        {OM_COLOR, -4, 99, -4, 99}, {OM_REPEAT, 4, 3, 4, 3},
    };
    for (const Case& c : cases) {
        int64_t x = c.x, y = c.y;
        image.OverflowCoordinates(x, y, c.method);
        EXPECT_EQ(x, c.wantX) << c.method << " " << c.x;
        EXPECT_EQ(y, c.wantY) << c.method << " " << c.y;
    }
}

TEST(DibImageRotate, UnknownMethodsAreBilinear) {
    CDibImage src = Patterned(30, 20, 24);
    // The positions cover the interior, the left edge, a point outside it and the last pair of
    // columns, so the fallback has to match bilinear at borders too.
    for (float x : {3.3f, 0.2f, -0.7f, 28.9f}) {
        const dib::RgbQuad b = src.GetPixelColorInterpolated(x, 7.6f, IM_BILINEAR);
        for (int method : {0, 19}) {
            const dib::RgbQuad m = src.GetPixelColorInterpolated(x, 7.6f, method);
            EXPECT_EQ(std::memcmp(&b, &m, 4), 0) << method << " at " << x;
        }
    }
}

TEST(InterpolationKernels, KnownValuesAndKernelSampling) {
    // Some values carry a rule. The box is half open, 1 at -0.5 and 0 at 0.5, so a point midway
    // between two pixels picks one of them. The B-spline weights 1/6 + 2/3 + 1/6 sum to 1, but
    // with 2/3 at the centre it softens even at whole coordinates.
    struct Case {
        int method;
        float x, want;
    } cases[] = {
        {IM_CATROM, 0, 1},       {IM_CATROM, 1, 0},         {IM_CATROM, -2, 0},     {IM_BICUBIC, 0, 1},
        {IM_BICUBIC, 1.5f, -0.125f}, {IM_BICUBIC2, 1, 0},   {IM_BSPLINE, 0, 2.0f / 3}, {IM_BSPLINE, 1, 1.0f / 6},
        {IM_HERMITE, 0.5f, 0.5f}, {IM_BOX, -0.5f, 1},       {IM_BOX, 0.5f, 0},      {IM_QUADRATIC, 0, 0.75f},
        {IM_LANCZOS, 0, 1},      {IM_LANCZOS, 7, 0},        {IM_SINC, 1, 0},        {IM_BLACKMAN, 0, 1},
        {IM_BESSEL, 0, 0.78539816f}, {IM_BESSEL, 1, 0.1423077f}, {IM_GAUSSIAN, 0, 0.7978846f},
        {IM_MITCHELL, 0, 0.8888889f}, {IM_MITCHELL, 2, 0}, {IM_HANNING, 0.5f, 0.3183099f},
        {IM_POWER, 0.5f, 0.75f}, {IM_HAMMING, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(InterpolationKernel(c.method, c.x), c.want, 1e-5) << c.method << " at " << c.x;

    // Catmull-Rom passes through the pixels; on a flat area it keeps the colour.
    CDibImage flat(30, 30, 24);
    flat.Clear(120);
    // At whole coordinates the weights are 1 at distance 0 and 0 at distances 1 and 2, as in the
    // table above, so pixel (12, 9) comes back unblended.
    const dib::RgbQuad exact = Patterned(30, 30, 24).GetPixelColorInterpolated(12, 9, IM_CATROM);
    EXPECT_EQ(exact.rgbRed, 12 * 9);
    EXPECT_EQ(exact.rgbGreen, 9 * 17);
    EXPECT_EQ(flat.GetPixelColorInterpolated(11.3f, 4.8f, IM_CATROM).rgbGreen, 120);
    // Near the border every sample comes through the overflow rule.
    EXPECT_EQ(flat.GetPixelColorInterpolated(0.2f, 0.3f, IM_BICUBIC2, OM_REPEAT).rgbBlue, 120);
}

}  // namespace
