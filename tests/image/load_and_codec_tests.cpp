// Loading by device path, the choice of decoder, frames and pages, the
// information-only mode and what each decoder sets beside the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "image/DibImage.h"
#include "image/DibImageJPG.h"
#include "platform/base/DeviceFs.h"
#include "tests/image/ImageTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives a test its own temporary folder as the device root, so that the device path \Maps\x names
// the host file Maps/x below root_. Tests place their files first and then load them by device
// path; the folder is removed with its contents after the test.
class DeviceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("pelagor_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Maps");
        ASSERT_TRUE(SetDeviceRoot(root_.string()));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // Copies a fixture under a name of the test's choosing, so extension and content can disagree,
    // and returns its device path. copy_file throws if the target exists, so a name can be placed
    // once per test. The letters are widened one by one, which holds for ASCII names.
    std::wstring Place(const std::string& fixture, const std::string& as) {
        std::filesystem::copy_file(ImageDataPath("peer/" + fixture), root_ / "Maps" / as);
        return L"\\Maps\\" + std::wstring(as.begin(), as.end());
    }
    void PlaceBytes(const Bytes& bytes, const std::string& as) {
        FILE* fp = std::fopen((root_ / "Maps" / as).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
    }
    std::filesystem::path root_;
};

TEST(GetTypeFromExtension, FirstThreeLettersWithoutCase) {
    // Longer names are cut to three letters, so jpeg matches as jpe and wbmp as wbm. Fewer than
    // three letters match nothing and give 0, the value that tells Load there is no preferred
    // decoder.
    struct Case {
        const wchar_t* ext;
        uint32_t type;
    } cases[] = {{L"bmp", 1}, {L"JPG", 3}, {L"jpeg", 3}, {L"jfif", 3}, {L"Jpe", 3}, {L"gif", 2}, {L"png", 4},
                 {L"ico", 5}, {L"CUR", 5}, {L"TIFF", 6}, {L"tif", 6}, {L"tga", 7}, {L"pcx", 8}, {L"wbmp", 9},
                 {L"jp2", 0}, {L"", 0}, {L"bm", 0}, {L"x", 0}};
    for (const Case& c : cases) EXPECT_EQ(CDibImage::GetTypeFromExtension(c.ext), c.type) << c.ext;
}

TEST_F(DeviceFolder, WrongExtensionFallsBackToTryingEveryDecoder) {
    CDibImage image;
    ASSERT_TRUE(image.Load(Place("png_rgb8.png", "tile.bmp"), DIB_TYPE_BMP)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DIB_TYPE_PNG);
    EXPECT_EQ(image.GetWidth(), 19u);
    // Case does not matter on the device.
    CDibImage again;
    // Folder and file differ in case from what was placed, so on a case-sensitive host the lookup
    // has to match names by itself.
    EXPECT_TRUE(again.Load(L"\\MAPS\\TILE.BMP", 0));
}

TEST_F(DeviceFolder, FailureReportsTheNamedDecodersError) {
    PlaceBytes(Bytes(100, 0x11), "junk.jpg");
    CDibImage image;
    EXPECT_FALSE(image.Load(L"\\Maps\\junk.jpg", DIB_TYPE_JPG));
    // With a named type, its decoder's own message must survive the later attempts by the others;
    // without one, the general message is what remains.
    EXPECT_STRNE(image.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_STRNE(image.GetLastError(), "");
    CDibImage untyped;
    EXPECT_FALSE(untyped.Load(L"\\Maps\\junk.jpg", 0));
    EXPECT_STREQ(untyped.GetLastError(), "Decode: Unknown or wrong format");
    // A path that cannot be opened leaves the last error alone.
    CDibImage missing;
    EXPECT_FALSE(missing.Load(L"\\Maps\\none.png", DIB_TYPE_PNG));
    EXPECT_STREQ(missing.GetLastError(), "");
}

TEST_F(DeviceFolder, FramesOfAnAnimationAndPagesOfATiff) {
    const std::wstring gif = Place("gif_anim.gif", "anim.gif");
    CDibImage first;
    ASSERT_TRUE(first.Load(gif, DIB_TYPE_GIF));
    ASSERT_EQ(first.GetNumFrames(), 4);
    const uint32_t delays[4] = {10, 20, 30, 40};
    for (int32_t i = 0; i < 4; ++i) {
        CDibImage frame;
        // The frame number is zero-based and has to be set before loading.
        frame.SetFrame(i);
        ASSERT_TRUE(frame.Load(gif, DIB_TYPE_GIF)) << i;
        EXPECT_EQ(frame.GetFrameDelay(), delays[i]);
    }
    // With every frame kept, the frames up to the requested one are stored as copies.
    CDibImage all;
    all.SetRetreiveAllFrames(true);
    all.SetFrame(3);
    ASSERT_TRUE(all.Load(gif, DIB_TYPE_GIF));
    for (int32_t i = 0; i < 4; ++i) {
        CDibImage single;
        single.SetFrame(i);
        ASSERT_TRUE(single.Load(gif, DIB_TYPE_GIF));
        const CDibImage* kept = all.GetFrameImage(i);
        ASSERT_NE(kept, nullptr) << i;
        // Equal sizes come first, since the comparison below reads GetSize() bytes from both
        // blocks.
        ASSERT_EQ(kept->GetSize(), single.GetSize());
        EXPECT_EQ(std::memcmp(kept->GetDib(), single.GetDib(), single.GetSize()), 0) << i;
    }

    CDibImage beyond;
    // Frame 7 of 4 is refused, but the count is still filled in, so a caller can learn the range
    // from a failed load.
    beyond.SetFrame(7);
    EXPECT_FALSE(beyond.Load(gif, DIB_TYPE_GIF));
    EXPECT_EQ(beyond.GetNumFrames(), 4);

    const std::wstring tif = Place("tif_pages.tif", "pages.tif");
    CDibImage page;
    page.SetFrame(1);
    ASSERT_TRUE(page.Load(tif, DIB_TYPE_TIF));
    EXPECT_EQ(page.GetNumFrames(), 3);
    CDibImage missingPage;
    missingPage.SetFrame(5);
    EXPECT_FALSE(missingPage.Load(tif, DIB_TYPE_TIF));
    EXPECT_STREQ(missingPage.GetLastError(), "Error: page not present in TIFF file");
    EXPECT_EQ(missingPage.GetNumFrames(), 3);
}

TEST(Decode, NullFileAndKeepingThePreviousImage) {
    CDibImage image(3, 3, 24);
    EXPECT_FALSE(image.Decode(nullptr, 0));
    EXPECT_STREQ(image.GetLastError(), "null file handler");
    EXPECT_FALSE(DecodeBytes(image, Bytes(40, 0), 0));
    EXPECT_TRUE(image.IsValid());  // a failed decode leaves the image as it was
    EXPECT_EQ(image.GetWidth(), 3u);
}

TEST(Decode, InformationOnlyGivesTheSizeWithoutPixels) {
    const char* files[] = {"bmp_24.bmp", "gif_256.gif", "jpg_420.jpg", "png_rgb8.png", "ico_png.ico",
                           "tif_lzw.tif", "tga_24.tga", "pcx_24.pcx", "wbmp_1.wbmp"};
    for (const char* name : files) {
        CDibImage image;
        // Escape -1, set before decoding, stops after the header: the call succeeds and the width
        // is known, yet IsValid is false as there are no pixels.
        image.SetEscape(-1);
        ASSERT_TRUE(DecodeHostFile(image, ImageDataPath(std::string("peer/") + name), TypeOfName(name))) << name;
        EXPECT_FALSE(image.IsValid()) << name;
        const uint32_t w = std::string(name).rfind("jpg", 0) == 0 ? 37 : 19;
        EXPECT_EQ(image.GetWidth(), w) << name;
    }
}

TEST(CodecDetails, WhatEachDecoderSetsBesideThePixels) {
    // PNG greys of 2 bits widen to 4 and those of 16 bits narrow to 8. For PNG the codec option is
    // 1 on the interlaced files; for TIFF it is the file's compression number, 1 for none and 5
    // for LZW. A transparent index of -1 means there is none.
    struct Case {
        const char* file;
        uint32_t bpp;
        bool alpha;
        int32_t transIndex;
        uint32_t codecOption;
    } cases[] = {
        {"png_g16.png", 8, false, -1, 0},      {"png_g2.png", 4, false, -1, 0},
        {"png_rgba8.png", 24, true, -1, 0},    {"png_rgb8_adam7.png", 24, false, -1, 1}, {"png_p2_adam7.png", 4, false, -1, 1},
        {"png_g1_trns.png", 1, false, 0, 0},   {"tif_rgba.tif", 24, true, -1, 5},
        {"tif_1_miniswhite.tif", 1, false, -1, 1}, {"tif_lzw.tif", 24, false, -1, 5},
        {"pcx_4planes.pcx", 4, false, -1, 0},  {"tga_32.tga", 24, true, -1, 0},
        {"bmp_32_alpha.bmp", 24, false, -1, 0}, {"gif_2.gif", 1, false, -1, 0},
    };
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_TRUE(DecodeHostFile(image, ImageDataPath(std::string("peer/") + c.file), TypeOfName(c.file))) << c.file;
        EXPECT_EQ(image.GetBpp(), c.bpp) << c.file;
        EXPECT_EQ(image.AlphaIsValid(), c.alpha) << c.file;
        EXPECT_EQ(image.GetTransIndex(), c.transIndex) << c.file;
        EXPECT_EQ(image.GetCodecOption(), c.codecOption) << c.file;
    }
    CDibImage grey;
    ASSERT_TRUE(DecodeHostFile(grey, ImageDataPath("peer/png_g2.png"), DIB_TYPE_PNG));
    // Two-bit grey has four levels spread over the full range: 0, 85, 170, 255.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(grey.GetPaletteColor(i).rgbGreen, i * 85);
    CDibImage whiteFirst;
    ASSERT_TRUE(DecodeHostFile(whiteFirst, ImageDataPath("peer/tif_1_miniswhite.tif"), DIB_TYPE_TIF));
    // In a min-is-white TIFF the value 0 stands for white, and the decoder expresses that through
    // the palette order.
    EXPECT_EQ(whiteFirst.GetPaletteColor(0).rgbRed, 255);
    EXPECT_EQ(whiteFirst.GetPaletteColor(1).rgbRed, 0);
}

// The JPEG fixture with its JFIF density, or an EXIF block, replaced.
Bytes JpegWithDensity(uint8_t unit, uint16_t x, uint16_t y) {
    Bytes b = ReadBytes(ImageDataPath("peer/jpg_444.jpg"));
    // The fixed offsets below hold when the JFIF segment directly follows the two-byte start
    // marker. Then byte 13 is the density unit and bytes 14 to 17 are the x and y densities, high
    // byte first. EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3], 0xE0);
    b[13] = unit;
    b[14] = uint8_t(x >> 8);
    b[15] = uint8_t(x);
    b[16] = uint8_t(y >> 8);
    b[17] = uint8_t(y);
    return b;
}

// Builds a little-endian TIFF block of three entries inside an APP1 segment. rationalOffset counts
// from the start of the TIFF block; the resolution itself sits at 8 + 2 + 36 + 4 = 50, after the
// header, the entry count, three 12-byte entries and the next-directory offset. Another value
// makes the entries point elsewhere.
Bytes JpegWithExif(uint32_t xres, uint16_t unit, uint32_t rationalOffset) {
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
    auto entry = [&](uint16_t tag, uint16_t format, uint32_t count, uint32_t value) {
        const uint8_t e[12] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(format), 0, uint8_t(count), 0, 0, 0,
                               uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        tiff.insert(tiff.end(), e, e + 12);
    };
    // Tags 282 and 283 are the x and y resolution, rationals (format 5) too large for the entry,
    // hence an offset. Tag 296 is the unit, a short (format 3) held in the entry itself.
    entry(282, 5, 1, rationalOffset);
    entry(283, 5, 1, rationalOffset);
    entry(296, 3, 1, unit);
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    const uint8_t rational[8] = {uint8_t(xres), uint8_t(xres >> 8), 0, 0, 1, 0, 0, 0};
    tiff.insert(tiff.end(), rational, rational + 8);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The segment length is big-endian and counts itself but not the marker: 10 + 58 bytes in
    // total give 66.
    app1[2] = uint8_t((app1.size() - 2) >> 8);
    app1[3] = uint8_t(app1.size() - 2);
    Bytes b = ReadBytes(ImageDataPath("peer/jpg_444.jpg"));
    // The segment goes right after the two-byte start marker. The fixture's JFIF density stays in
    // the file, and the last case below relies on it.
    b.insert(b.begin() + 2, app1.begin(), app1.end());
    return b;
}

TEST(CodecDetails, JpegResolutionFromJfifOrExif) {
    // JFIF unit 2 means per centimetre: 118 x 2.54 = 299.7, rounded to 300. Unit 1 is per inch and
    // passes through. Unit 0 gives an aspect ratio alone, so 1:2 comes out as 96 and 192. In EXIF,
    // unit 2 is per inch.
    struct Case {
        Bytes bytes;
        int32_t xdpi, ydpi;
    } cases[] = {
        {JpegWithDensity(2, 118, 118), 300, 300},
        {JpegWithDensity(1, 150, 72), 150, 72},
        {JpegWithDensity(0, 1, 2), 96, 192},
        {JpegWithExif(300, 2, 8 + 2 + 36 + 4), 300, 300},
        // An EXIF value pointing past the block is ignored, and the JFIF density used.
        {JpegWithExif(300, 2, 0xFFFFFFF0), 96, 96},
    };
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_TRUE(DecodeBytes(image, c.bytes, DIB_TYPE_JPG)) << image.GetLastError();
        EXPECT_EQ(image.GetXDPI(), c.xdpi);
        EXPECT_EQ(image.GetYDPI(), c.ydpi);
    }
}

TEST(CodecDetails, JpegGreyOptionAndScale) {
    CDibImage grey;
    grey.SetCodecOption(0x80, DIB_TYPE_JPG);
    ASSERT_TRUE(DecodeHostFile(grey, ImageDataPath("peer/jpg_420.jpg"), DIB_TYPE_JPG));
    EXPECT_EQ(grey.GetBpp(), 8u);
    EXPECT_TRUE(grey.IsGrayScale());
    CDibImage half;
    half.SetJpegScale(2);
    ASSERT_TRUE(DecodeHostFile(half, ImageDataPath("peer/jpg_420.jpg"), DIB_TYPE_JPG));
    // 37 / 2 = 18.5, and the scaled width rounds up.
    EXPECT_EQ(half.GetWidth(), 19u);
}

}  // namespace

namespace {

// GIF image data for the given indices, minimum code size 2: a clear code
// before every pair of literals keeps every code 3 bits wide.
Bytes GifData(const std::vector<uint8_t>& indices) {
    std::vector<int> codes;
    for (size_t i = 0; i < indices.size(); ++i) {
        // Codes 0 to 3 are literals, 4 clears the table and 5 ends the data. A decoder adds
        // entries as literals arrive, and once entry 7 is taken the codes grow to 4 bits; clearing
        // after two literals stops at entry 6.
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the low bit up. For indices {0, 1} the codes 4, 0, 1, 5 make 12 bits,
    // 0xA44, stored as 0x44 then 0x0A; the second byte is the remainder flushed after the loop.
    for (int c : codes) {
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) packed.push_back(uint8_t(acc));
    // The codes go into a single sub-block whose length is one byte, so they must pack into at
    // most 255 bytes, which allows 452 indices. The zero that follows ends the data.
    Bytes data = {2, uint8_t(packed.size())};
    data.insert(data.end(), packed.begin(), packed.end());
    data.push_back(0);
    return data;
}

Bytes GifGraphicControl(uint8_t disposal, int transparent) {
    // The flags byte holds the disposal from bit 2 up and the transparency flag in bit 0: disposal
    // 1 with a transparent index gives 0x05, disposal 2 without one 0x08. The delay is fixed at 5,
    // which the frame test reads back.
    return {0x21, 0xF9, 4, uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)), 5, 0,
            uint8_t(transparent >= 0 ? transparent : 0), 0};
}

Bytes GifImage(uint16_t left, uint16_t width, const std::vector<uint8_t>& indices) {
    // One row high at the top of the screen, with no local colour table; width must equal the
    // number of indices.
    Bytes b = {0x2C, uint8_t(left), uint8_t(left >> 8), 0, 0, uint8_t(width), uint8_t(width >> 8), 1, 0, 0};
    const Bytes data = GifData(indices);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(GifFrames, RestoreToBackgroundClearsOnlyTheFramesArea) {
    // Screen 4 x 1, four colours; transparent index 3 on the first frame.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0x81, 0, 0,
                 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    auto add = [&](const Bytes& part) { gif.insert(gif.end(), part.begin(), part.end()); };
    add(GifGraphicControl(1, 3));
    add(GifImage(0, 4, {1, 1, 1, 1}));
    add(GifGraphicControl(2, -1));
    add(GifImage(0, 2, {2, 2}));
    add(GifImage(3, 1, {0}));
    gif.push_back(0x3B);

    // Frame 1 asks to be cleared after showing, so before frame 2 is drawn its pixels 0 and 1
    // become 3, the transparent index. Pixel 2, outside its area, keeps the 1 from frame 0, and
    // frame 2 then paints 0 at pixel 3.
    const std::vector<std::vector<uint8_t>> want = {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 0}};
    for (int32_t frame = 0; frame < 3; ++frame) {
        CDibImage image;
        ASSERT_TRUE(DecodeBytes(image, gif, DIB_TYPE_GIF, frame)) << image.GetLastError();
        EXPECT_EQ(image.GetNumFrames(), 3);
        EXPECT_EQ(image.GetTransIndex(), 3);  // the canvas keeps the first frame's key
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), want[frame][x]) << frame << "," << x;
        // Graphic control applies to the next image only: the last frame has none.
        EXPECT_EQ(image.GetFrameDelay(), frame < 2 ? 5u : 0u);
    }
}

}  // namespace

namespace {

Bytes PeerBytes(const std::string& name) { return ReadBytes(ImageDataPath("peer/" + name)); }

// Depth and alpha are not compared, so pictures stored in different forms still match when their
// colours agree.
bool SameColours(const CDibImage& a, const CDibImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            const dib::RgbQuad p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
        }
    return true;
}

TEST(BmpLayouts, BareDibTopDownAndUnusedAlphaByte) {
    CDibImage reference;
    ASSERT_TRUE(DecodeBytes(reference, PeerBytes("bmp_24.bmp"), DIB_TYPE_BMP));

    // Without the 14-byte file header the pixels follow the info header.
    Bytes bare = PeerBytes("bmp_24.bmp");
    bare.erase(bare.begin(), bare.begin() + 14);
    CDibImage fromBare;
    ASSERT_TRUE(DecodeBytes(fromBare, bare, DIB_TYPE_BMP)) << fromBare.GetLastError();
    EXPECT_TRUE(SameColours(fromBare, reference));

    // The same rows stored top-down, marked by a negative height.
    Bytes topDown = PeerBytes("bmp_24.bmp");
    // Byte 10 of the file header holds the pixel offset; its low 16 bits are enough for this
    // fixture. A row of 19 pixels takes 57 bytes, padded to 60.
    const uint32_t offset = topDown[10] | (topDown[11] << 8);
    const size_t stride = (19 * 3 + 3) & ~size_t(3);
    // Six swaps reverse the 13 rows, 0 with 12 up to 5 with 7, and leave row 6 in the middle in
    // place.
    for (size_t y = 0; y < 13 / 2; ++y)
        std::swap_ranges(topDown.begin() + offset + y * stride, topDown.begin() + offset + (y + 1) * stride,
                         topDown.begin() + offset + (12 - y) * stride);
    const int32_t negative = -13;
    // The height sits at byte 22: 14 bytes of file header, then 8 into the info header.
    std::memcpy(&topDown[22], &negative, 4);
    CDibImage fromTopDown;
    ASSERT_TRUE(DecodeBytes(fromTopDown, topDown, DIB_TYPE_BMP));
    EXPECT_TRUE(SameColours(fromTopDown, reference));

    // 32 bits whose fourth bytes are all zero: an opaque picture.
    Bytes zeroAlpha = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                       1, 0, 32, 0};
    // The 30 bytes listed end with the bit count; the zeros that fill up to 54 mean, among other
    // things, no compression.
    zeroAlpha.resize(54, 0);
    zeroAlpha.insert(zeroAlpha.end(), {10, 20, 30, 0, 40, 50, 60, 0});
    CDibImage opaque;
    ASSERT_TRUE(DecodeBytes(opaque, zeroAlpha, DIB_TYPE_BMP));
    ASSERT_TRUE(opaque.AlphaIsValid());
    EXPECT_EQ(opaque.AlphaGet(0, 0), 255);
    EXPECT_EQ(opaque.AlphaGet(1, 0), 255);
    EXPECT_EQ(opaque.GetPixelColor(1, 0).rgbRed, 60);
}

TEST(CodecDetails, StatedEdgeCasesOfTheOtherDecoders) {
    // A PNG cut inside its image data.
    Bytes png = PeerBytes("png_rgb8.png");
    png.resize(png.size() - 40);
    CDibImage truncated;
    EXPECT_FALSE(DecodeBytes(truncated, png, DIB_TYPE_PNG));
    EXPECT_STREQ(truncated.GetLastError(), "Read Error");

    CDibImage alphaPalette;
    ASSERT_TRUE(DecodeBytes(alphaPalette, PeerBytes("png_p8_alpha.png"), DIB_TYPE_PNG));
    // Alpha given per palette entry stays with the palette, and no single index is named
    // transparent.
    EXPECT_TRUE(alphaPalette.AlphaPaletteIsEnabled());
    EXPECT_EQ(alphaPalette.GetTransIndex(), -1);

    CDibImage perCentimetre;
    ASSERT_TRUE(DecodeBytes(perCentimetre, PeerBytes("tif_dpi_cm.tif"), DIB_TYPE_TIF));
    EXPECT_EQ(perCentimetre.GetXDPI(), 300);
    EXPECT_EQ(perCentimetre.GetYDPI(), 300);

    Bytes pcx = PeerBytes("pcx_8.pcx");
    // A 256-colour PCX ends with 768 palette bytes preceded by a signature byte of 12, which is
    // 769 from the end. Writing 11 there makes the palette unrecognisable.
    pcx[pcx.size() - 769] = 11;
    CDibImage badMap;
    EXPECT_FALSE(DecodeBytes(badMap, pcx, DIB_TYPE_PCX));
    EXPECT_STREQ(badMap.GetLastError(), "bad color map signature");

    // A 16-bit TGA pixel 0x7FFF: each 5-bit channel times 8.
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 16, 0, 0xFF, 0x7F};
    CDibImage fiveBits;
    ASSERT_TRUE(DecodeBytes(fiveBits, tga, DIB_TYPE_TGA));
    const dib::RgbQuad c = fiveBits.GetPixelColor(0, 0);
    EXPECT_EQ(c.rgbRed, 248);
    EXPECT_EQ(c.rgbGreen, 248);
    EXPECT_EQ(c.rgbBlue, 248);
}

}  // namespace

namespace {

TEST(CodecDetails, TiffPremultipliedAlphaGivesStraightColour) {
    CDibImage associated, straight;
    ASSERT_TRUE(DecodeBytes(associated, ReadBytes(ImageDataPath("peer/tif_rgba_assoc.tif")), DIB_TYPE_TIF));
    ASSERT_TRUE(DecodeBytes(straight, ReadBytes(ImageDataPath("peer/tif_rgba_unassoc.tif")), DIB_TYPE_TIF));
    ASSERT_TRUE(associated.AlphaIsValid());
    for (uint32_t y = 0; y < straight.GetHeight(); ++y)
        for (uint32_t x = 0; x < straight.GetWidth(); ++x) {
            const dib::RgbQuad a = associated.GetPixelColor(x, y), s = straight.GetPixelColor(x, y);
            // Undoing the multiplication loses precision: 200 at alpha 128 is stored as 100, and
            // 100 x 255 / 128 = 199. The tolerance of 2 covers such rounding.
            ASSERT_NEAR(a.rgbRed, s.rgbRed, 2) << x << "," << y;
            ASSERT_NEAR(a.rgbGreen, s.rgbGreen, 2);
            ASSERT_NEAR(a.rgbBlue, s.rgbBlue, 2);
            ASSERT_NEAR(a.rgbReserved, 128, 1);
        }
}

}  // namespace

namespace {

// An image descriptor at (left, top) with its own two-colour table.
Bytes GifLocalImage(uint16_t left, uint16_t top, uint16_t width, const Bytes& rgbPair,
                    const std::vector<uint8_t>& indices) {
    // Flag byte 0x80 announces a local table of two colours, so rgbPair must hold six bytes. left,
    // top and width are written as one byte and must stay below 256.
    Bytes b = {0x2C, uint8_t(left), 0, uint8_t(top), 0, uint8_t(width), 0, 1, 0, 0x80};
    b.insert(b.end(), rgbPair.begin(), rgbPair.end());
    const Bytes data = GifData(indices);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(GifFrames, TilesWithoutGlobalTableComposeOneTrueColourPicture) {
    // Screen 4 x 2 with no global table; two 2 x 1 tiles, each with its own colours.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x00, 0, 0};
    auto add = [&](const Bytes& part) { gif.insert(gif.end(), part.begin(), part.end()); };
    // The first tile puts red and green on the left half of the top row. The second covers the
    // right half of the bottom row with index 1 and then 0, so (9, 9, 9) and then blue, with index
    // 1 declared transparent.
    add(GifLocalImage(0, 0, 2, {255, 0, 0, 0, 255, 0}, {0, 1}));
    add(GifGraphicControl(0, 1));
    add(GifLocalImage(2, 1, 2, {0, 0, 255, 9, 9, 9}, {1, 0}));
    gif.push_back(0x3B);

    CDibImage image;
    ASSERT_TRUE(DecodeBytes(image, gif, DIB_TYPE_GIF)) << image.GetLastError();
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_EQ(image.GetNumFrames(), 2);
    auto rgb = [&](uint32_t x, uint32_t yFromTop) {
        // GetPixelColor counts rows from the bottom; for a height of 2, the top row is y = 1.
        const dib::RgbQuad c = image.GetPixelColor(x, 1 - yFromTop);
        return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    };
    EXPECT_EQ(rgb(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(rgb(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(rgb(2, 1), RGB(9, 9, 9));  // transparent or not, every tile pixel is painted
    EXPECT_EQ(rgb(3, 1), RGB(0, 0, 255));
    EXPECT_EQ(rgb(3, 0), RGB(0, 0, 0));
    // The last tile's transparent colour becomes the picture's key.
    EXPECT_EQ(image.GetTransIndex(), 0);
    const dib::RgbQuad key = image.GetTransColor();
    EXPECT_EQ(RGB(key.rgbRed, key.rgbGreen, key.rgbBlue), RGB(9, 9, 9));
}

}  // namespace

namespace {

// The pixel memory a decoded picture takes, as the decode limit counts it.
uint64_t PictureBytes(const CDibImage& image) { return uint64_t(image.GetEffWidth()) * image.GetHeight(); }

// Every reader keeps to the caller's limit: a limit one byte below the picture is
// refused with the memory message, the picture's own size decodes the same picture.
TEST(DecodeLimit, EveryReaderRefusesAPictureBeyondWhatTheCallerCanShow) {
    const char* files[] = {"bmp_24.bmp", "bmp_8_rle.bmp", "bmp_1.bmp",    "gif_256.gif",  "gif_2.gif",
                           "png_rgb8.png", "png_p4.png",  "png_g8_adam7.png", "jpg_420.jpg", "jpg_progressive.jpg",
                           "jpg_gray.jpg", "ico_32.ico",  "tif_rgb.tif",  "tif_g8_tiled.tif", "tif_palette.tif",
                           "tga_24_rle.tga", "tga_cmap.tga", "pcx_24.pcx", "pcx_8.pcx",   "wbmp_1.wbmp"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(ImageDataPath(std::string("peer/") + name));
        const uint32_t type = TypeOfName(name);
        CDibImage whole;
        ASSERT_TRUE(DecodeBytes(whole, bytes, type));
        // A decode under the default limit supplies the measure, so the two decodes below test the
        // border to the byte.
        const uint64_t need = PictureBytes(whole);
        CDibImage tight;
        tight.SetDecodeLimit(need - 1);
        EXPECT_FALSE(DecodeBytes(tight, bytes, type));
        EXPECT_FALSE(tight.IsValid());
        CDibImage enough;
        enough.SetDecodeLimit(need);
        ASSERT_TRUE(DecodeBytes(enough, bytes, type));
        EXPECT_EQ(enough.GetWidth(), whole.GetWidth());
        EXPECT_EQ(enough.GetHeight(), whole.GetHeight());
        EXPECT_EQ(std::memcmp(enough.GetBits(0), whole.GetBits(0), size_t(need)), 0);
    }
    // Nothing lifts the limit above the library's own.
    CDibImage image;
    // 2^40 is cut down to kDibMaxMemory, and the 20000 x 20000 x 3 = 1.2 billion bytes asked of
    // Create go beyond it.
    image.SetDecodeLimit(uint64_t(1) << 40);
    EXPECT_EQ(image.GetDecodeLimit(), kDibMaxMemory);
    EXPECT_EQ(image.Create(20000, 20000, 24), nullptr);
}

// A progressive JPEG keeps every coefficient while it decodes, two bytes a sample
// whatever its output size: a 9000 x 9000 one cut after its first scan, asked at an
// eighth of its size, is refused from its header before libjpeg sets up 243 MB.
TEST(DecodeLimit, AProgressiveJpegIsRefusedByTheCoefficientsItWouldHold) {
    std::vector<uint8_t> jpg = ReadBytes(ImageDataPath("peer/jpg_progressive.jpg"));
    size_t sof = 0;
    // 0xFF 0xC2 starts the progressive frame header. The bound i + 9 < size keeps the bytes
    // patched below, up to sof + 8, inside the buffer.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC2) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // Height is at sof + 5 and width at sof + 7, high byte first, after marker, length and
    // precision. 9000 splits into 35 and 40, as 35 x 256 + 40 = 9000.
    for (size_t at : {sof + 5, sof + 7}) {
        jpg[at] = 9000 >> 8;
        jpg[at + 1] = 9000 & 0xFF;
    }
    jpg.resize(jpg.size() / 2);
    CDibImage header;
    header.SetEscape(-1);
    ASSERT_TRUE(DecodeBytes(header, jpg, DIB_TYPE_JPG));
    EXPECT_EQ(header.GetWidth(), 9000u);
    CDibImage eighth;
    // At an eighth the output is 1125 x 1125 x 3 bytes, well under the limit, so a check of output
    // size alone would let this file through. The 243 MB come from 81 million pixels x 1.5 samples
    // x 2 bytes.
    eighth.SetJpegScale(8);
    eighth.SetDecodeLimit(64ull << 20);  // 3.8 MB of pixels; the coefficients take 243 MB
    EXPECT_FALSE(DecodeBytes(eighth, jpg, DIB_TYPE_JPG));
    EXPECT_STREQ(eighth.GetLastError(), "DIBIMAGE_MAX_MEMORY exceeded");
    // The same picture within bounds: its own size decodes at an eighth.
    std::vector<uint8_t> sound = ReadBytes(ImageDataPath("peer/jpg_progressive.jpg"));
    CDibImage small;
    small.SetJpegScale(8);
    small.SetDecodeLimit(64ull << 20);
    // Scale and limit are the same as above, so the refusal there comes from the picture and not
    // from the settings.
    EXPECT_TRUE(DecodeBytes(small, sound, DIB_TYPE_JPG));
}

TEST_F(DeviceFolder, LoadAsDecodesOnlyTheTypeItIsGiven) {
    const std::wstring gif = Place("gif_256.gif", "tile.jpg");
    CDibImage image;
    // LoadAs makes no second attempt: GIF bytes under the JPG type fail and leave the image empty.
    EXPECT_FALSE(image.LoadAs(gif, DIB_TYPE_JPG));
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(image.Load(gif, DIB_TYPE_JPG));  // Load tries every decoder after the named one
    CDibImage again;
    EXPECT_TRUE(again.LoadAs(gif, DIB_TYPE_GIF));
    // Without a type there is no decoder to pick, so this fails where Load, called with 0, tries
    // them in turn.
    EXPECT_FALSE(again.LoadAs(gif, DIB_TYPE_UNKNOWN));
    EXPECT_FALSE(again.LoadAs(L"\\Maps\\missing.jpg", DIB_TYPE_JPG));
}

}  // namespace
