// The image object: creation limits, copies and moves, streams, pixels,
// palette, selection and alpha planes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/DibImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

TEST(DibImageCreate, DepthRoundingAndPaletteSize) {
    struct Case {
        uint32_t bpp, wantBpp, colors;
    } cases[] = {{0, 1, 2}, {1, 1, 2}, {2, 4, 16}, {3, 4, 16}, {5, 8, 256}, {8, 8, 256}, {9, 24, 0}, {32, 24, 0}};
    for (const Case& c : cases) {
        CDibImage image(7, 3, c.bpp, DIB_TYPE_BMP);
        ASSERT_TRUE(image.IsValid()) << c.bpp;
        EXPECT_EQ(image.GetBpp(), c.wantBpp) << c.bpp;
        EXPECT_EQ(image.GetHeader().biClrUsed, c.colors) << c.bpp;
        EXPECT_EQ(image.GetEffWidth(), (7 * c.wantBpp + 31) / 32 * 4) << c.bpp;
        // Rows start zeroed, so missing data shows black rather than old memory.
        for (uint32_t i = 0; i < image.GetHeader().biSizeImage; ++i) ASSERT_EQ(image.GetBits(0)[i], 0);
    }
}

TEST(DibImageCreate, RefusesBadSizesWithTheirTexts) {
    struct Case {
        int32_t w, h;
        uint32_t bpp;
        const char* error;
    } cases[] = {
        {0, 5, 24, "CDibImage::Create : width and height must be greater than zero"},
        {5, 0, 24, "CDibImage::Create : width and height must be greater than zero"},
        {-5, 5, 24, "CDibImage::Create : width and height must be greater than zero"},
        {5, INT32_MIN, 8, "CDibImage::Create : width and height must be greater than zero"},
        {20000, 20000, 24, "DIBIMAGE_MAX_MEMORY exceeded"},
        // Wraps to a tiny size in 32-bit arithmetic.
        {65536, 65536, 24, "DIBIMAGE_MAX_MEMORY exceeded"},
        {INT32_MAX, 2, 1, "DIBIMAGE_MAX_MEMORY exceeded"},
    };
    for (const Case& c : cases) {
        CDibImage image;
        EXPECT_EQ(image.Create(c.w, c.h, c.bpp), nullptr);
        EXPECT_FALSE(image.IsValid());
        EXPECT_STREQ(image.GetLastError(), c.error) << c.w << "x" << c.h;
    }
    // Exactly at the limit is allowed: 16384 x 16384 x 8 bits = 256 MiB.
    CDibImage limit;
    EXPECT_NE(limit.Create(16384, 16384, 8), nullptr) << limit.GetLastError();
}

TEST(DibImageObject, AccessorsAndSetters) {
    CDibImage image(4, 4, 8);
    EXPECT_FALSE(image.SetType(10));
    EXPECT_EQ(image.GetType(), 0u);
    EXPECT_TRUE(image.SetType(DIB_TYPE_PNG));
    image.SetXDPI(0);
    EXPECT_EQ(image.GetXDPI(), 96);
    EXPECT_EQ(image.GetHeader().biXPelsPerMeter, 3780);
    image.SetTransIndex(300);  // beyond the palette
    EXPECT_EQ(image.GetTransIndex(), 0);
    image.SetTransIndex(-1);
    EXPECT_EQ(image.GetTransIndex(), -1);
    EXPECT_EQ(image.GetBits(4), nullptr);
    EXPECT_NE(image.GetBits(3), nullptr);
    image.SetCodecOption(7, 0);  // the image's own type
    EXPECT_EQ(image.GetCodecOption(DIB_TYPE_PNG), 7u);
    EXPECT_EQ(image.GetJpegQuality(), 90);
}

TEST(DibImageObject, CopyTransferAndGhost) {
    CDibImage a(5, 4, 24, DIB_TYPE_TGA);
    FillPattern(a);
    a.AlphaCreate();
    a.AlphaSet(1, 2, 77);
    CDibImage copy(a);
    ASSERT_EQ(copy.GetSize(), a.GetSize());
    EXPECT_EQ(std::memcmp(copy.GetDib(), a.GetDib(), a.GetSize()), 0);
    EXPECT_EQ(copy.AlphaGet(1, 2), 77);

    CDibImage moved;
    EXPECT_TRUE(moved.Transfer(copy));
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(moved.GetType(), DIB_TYPE_TGA);
    EXPECT_EQ(moved.AlphaGet(1, 2), 77);

    {
        CDibImage ghost;
        ghost.Ghost(&moved);
        EXPECT_FALSE(ghost.Destroy());
        EXPECT_EQ(ghost.GetBits(0), moved.GetBits(0));
    }
    // The ghost went away without freeing what it shared.
    EXPECT_EQ(moved.GetPixelColor(2, 3).rgbRed, 2 * 9);
}

// A bitmap of many megabytes lives in a mapping of its own: it must come zeroed
// to its last byte, and survive copies, moves and frees like a small one.
TEST(DibImageObject, LargeBitmapZeroedCopiedAndMoved) {
    CDibImage big(2100, 1500, 24, DIB_TYPE_JPG);  // 9.45 MB, not whole 2 MB pages
    ASSERT_TRUE(big.IsValid());
    const uint8_t* bits = big.GetBits(0);
    const size_t size = big.GetHeader().biSizeImage;
    for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(bits[i], 0) << i;
    ASSERT_EQ(bits[size - 1], 0);
    big.GetBits(0)[size - 1] = 0x5A;
    big.GetBits(0)[0] = 0xA5;

    CDibImage copy(big);
    ASSERT_EQ(copy.GetSize(), big.GetSize());
    EXPECT_EQ(std::memcmp(copy.GetDib(), big.GetDib(), big.GetSize()), 0);
    CDibImage moved;
    ASSERT_TRUE(moved.Transfer(big));
    EXPECT_FALSE(big.IsValid());
    EXPECT_EQ(moved.GetBits(0)[size - 1], 0x5A);
    EXPECT_NE(big.Create(2100, 1500, 24, DIB_TYPE_JPG), nullptr);  // the moved-from object takes a fresh one
    EXPECT_EQ(big.GetBits(0)[0], 0);
    EXPECT_TRUE(moved.Destroy());
    EXPECT_EQ(copy.GetBits(0)[0], 0xA5);
}

// Tile-sized bitmaps freed one after another are handed to the next bitmaps of
// the same size: whatever the old tiles held, the new ones start black, and
// bitmaps alive together never share memory.
TEST(DibImageObject, ReusedTileBitmapsComeZeroed) {
    struct Shape {
        int32_t w, h;
        uint32_t bpp;
    } shapes[] = {{256, 256, 24}, {255, 256, 24}, {256, 256, 8}, {300, 200, 24}};
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<CDibImage>> alive;
        for (int i = 0; i < 24; ++i) {
            const Shape& s = shapes[i % 4];
            alive.push_back(std::make_unique<CDibImage>(s.w, s.h, s.bpp, DIB_TYPE_JPG));
            CDibImage& image = *alive.back();
            ASSERT_TRUE(image.IsValid()) << i;
            const size_t size = image.GetHeader().biSizeImage;
            for (size_t b = 0; b < size; ++b) ASSERT_EQ(image.GetBits(0)[b], 0) << round << " " << i << " " << b;
            if (s.bpp == 8) {
                EXPECT_EQ(image.GetPaletteColor(255).rgbRed, 0) << i;
            }
            std::memset(image.GetBits(0), 0x40 + i, size);
            if (s.bpp == 8) image.SetPaletteColor(255, 200, 100, 50);
        }
        for (size_t i = 0; i < alive.size(); ++i) {
            EXPECT_EQ(alive[i]->GetBits(0)[0], 0x40 + i) << round << " " << i;  // nobody wrote over it
        }
    }
}

TEST(CImageIterator, StaysInsideTheRows) {
    CDibImage image(3, 4, 8);
    CImageIterator it(&image);
    EXPECT_EQ(it.SetY(4), image.GetBits(0));  // one past the last row is refused
    it.Upset();
    EXPECT_EQ(it.GetY(), 3);
    EXPECT_EQ(it.GetRow(), image.GetBits(3));
    int steps = 0;
    while (it.PrevRow()) ++steps;
    EXPECT_EQ(steps, 3);
}

TEST(CDibMemFile, ReadWriteSeekEdges) {
    CDibMemFile empty(nullptr, 0);
    uint8_t b[8] = {};
    EXPECT_EQ(empty.Read(b, 1, 1), 0u);
    EXPECT_EQ(empty.Write(b, 1, 1), 0u);
    EXPECT_FALSE(empty.PutC(1));
    EXPECT_EQ(empty.Size(), -1);

    uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
    CDibMemFile mem(data, sizeof(data));
    uint8_t out[9] = {};
    EXPECT_EQ(mem.Read(out, 3, 3), 2u);  // 7 bytes copied, 2 whole items
    EXPECT_EQ(out[6], 7);
    EXPECT_TRUE(mem.Seek(-10, SEEK_SET));
    EXPECT_EQ(mem.Tell(), 0);
    EXPECT_FALSE(mem.Seek(0, 3));
    EXPECT_EQ(mem.Read(out, SIZE_MAX, 2), 0u);  // size x count overflows

    // Growing past a caller's buffer copies it and leaves the caller's bytes alone.
    EXPECT_TRUE(mem.Seek(0, SEEK_END));
    EXPECT_TRUE(mem.PutC(8));
    EXPECT_NE(mem.GetBuffer(), data);
    EXPECT_EQ(mem.Capacity(), 65536u);
    EXPECT_EQ(mem.Size(), 8);
    EXPECT_EQ(mem.GetBuffer()[0], 1);

    char line[8];
    uint8_t text[] = {'a', 'b', '\n', 'c'};
    CDibMemFile lines(text, sizeof(text));
    EXPECT_EQ(lines.GetS(line, 0), nullptr);
    EXPECT_STREQ(lines.GetS(line, 1), "");
    EXPECT_STREQ(lines.GetS(line, 8), "ab\n");
    EXPECT_STREQ(lines.GetS(line, 8), "c");
    EXPECT_EQ(lines.GetS(line, 8), nullptr);
}

TEST(CDibStdioFile, SizeKeepsThePosition) {
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    std::fputs("0123456789", fp);
    std::fseek(fp, 3, SEEK_SET);
    CDibStdioFile file(fp);
    EXPECT_EQ(file.Size(), 10);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.GetC(), '3');
    std::fclose(fp);
    CDibStdioFile none;
    EXPECT_EQ(none.Size(), -1);
    EXPECT_TRUE(none.Eof());
}

TEST(DibImagePixels, IndexAccessAndOutsidePoints) {
    CDibImage image(9, 3, 4);
    image.SetPixelIndex(2, 1, 0x1F);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 15);
    image.SetPixelIndex(3, 1, 6);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 15);  // the neighbour nibble is untouched
    image.GetBits(0)[0] = 0x70;
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 0x70);  // no background: first byte of the rows
    image.SetTransIndex(5);
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 5);

    CDibImage mono(10, 2, 1);
    mono.SetPixelIndex(9, 0, 1);
    EXPECT_EQ(mono.GetBits(0)[1], 0x40);
}

TEST(DibImagePixels, ColourOutsideUsesBoundedPalette) {
    CDibImage image(4, 4, 1);
    image.SetPaletteColor(1, 10, 20, 30);
    image.SetPixelIndex(0, 0, 1);
    EXPECT_EQ(image.GetPixelColor(-5, 0).rgbRed, 10);  // colour of pixel (0, 0)
    CDibImage wide(4, 4, 8);
    wide.SetTransIndex(200);
    wide.SetPaletteColor(200, 50, 60, 70);
    EXPECT_EQ(wide.GetPixelColor(-1, -1).rgbGreen, 60);
}

TEST(DibImagePalette, NearestIndexGreyRampAndImportant) {
    CDibImage image(2, 2, 1);
    image.SetPaletteColor(0, 0, 0, 0);
    image.SetPaletteColor(1, 255, 255, 255);
    EXPECT_EQ(image.GetNearestIndex(dib::RgbQuad{0, 0, 255, 0}), 0);  // red is nearer black
    image.SetPaletteColor(1, 0, 0, 0);
    EXPECT_EQ(image.GetNearestIndex(dib::RgbQuad{0, 0, 0, 0}), 0);     // first of two identical

    CDibImage grey(2, 2, 4);
    grey.SetGrayPalette();
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(grey.GetPaletteColor(i).rgbRed, i * 17);
    EXPECT_FALSE(grey.IsGrayScale());  // the ramp of a 16-colour image is not the identity

    struct Case {
        uint32_t bpp, n, want;
    } cases[] = {{8, 257, 0}, {8, 300, 0}, {1, 5, 2}, {4, 20, 16}, {8, 100, 100}};
    for (const Case& c : cases) {
        CDibImage img(2, 2, c.bpp);
        img.SetClrImportant(c.n);
        EXPECT_EQ(img.GetClrImportant(), c.want) << c.bpp << " " << c.n;
    }
}

TEST(DibImagePlanes, SelectionAndAlpha) {
    CDibImage image(6, 4, 24);
    EXPECT_TRUE(image.SelectionIsInside(3, 3));  // no selection: everything
    ASSERT_TRUE(image.SelectionCreate());
    EXPECT_FALSE(image.SelectionIsInside(3, 3));
    image.SelectionSet(1, 0, 255);
    image.SelectionMirror();
    EXPECT_TRUE(image.SelectionIsInside(4, 0));
    image.SelectionFlip();
    EXPECT_TRUE(image.SelectionIsInside(4, 3));

    ASSERT_TRUE(image.AlphaCreate());
    EXPECT_EQ(image.AlphaGet(5, 3), 255);
    image.AlphaSet(0, 0, 10);
    image.AlphaInvert();
    EXPECT_EQ(image.AlphaGet(0, 0), 245);
    EXPECT_EQ(image.AlphaGet(6, 0), 0);
    EXPECT_EQ(image.AlphaGetPointer(6, 0), nullptr);

    CDibImage mask(6, 4, 8);
    mask.SetGrayPalette();
    mask.SetPixelIndex(2, 1, 99);
    ASSERT_TRUE(image.AlphaCopy(mask));
    EXPECT_EQ(image.AlphaGet(2, 1), 99);
}

}  // namespace
