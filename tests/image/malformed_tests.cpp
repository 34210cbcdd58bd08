// Damaged and hostile files: each decoder reads only what the header allows
// and reports a clear error, or keeps what it could decode.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "image/DibImage.h"
#include "image/DibImageICO.h"
#include "tests/image/ImageTestUtil.h"
#include "tests/image/PngChunks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits with the low byte first, the byte order of the BMP, GIF, TGA and ICO
// fields built below. Put32 stacks two of these, low half first, so 0x01020304 is stored as 04 03
// 02 01.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A BMP with a 40-byte header; `pixels` follow the palette.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t sizeImage, uint32_t clrUsed,
          uint32_t paletteEntries, const Bytes& pixels) {
    Bytes b = {'B', 'M'};
    // File size and reserved fields stay 0. The pixel offset after them is the true one, 54 plus 4
    // for each palette entry written: 300 entries give 1254.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 14 + 40 + paletteEntries * 4);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(h));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, sizeImage);
    Put32(b, 2835);
    Put32(b, 2835);
    // The count the header claims is separate from `paletteEntries`, the number really written, so
    // a case can make them disagree, as with 100000 claimed and 300 present.
    Put32(b, clrUsed);
    Put32(b, 0);
    // A grey ramp: entry i holds i in blue, green and red, which lets a test read an index back
    // from a colour. From entry 256 on the product carries into the fourth byte, so entry 256 is
    // stored as 00 01 01 01.
    for (uint32_t i = 0; i < paletteEntries; ++i) Put32(b, i * 0x010101);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Fixture(const std::string& name) { return ReadBytes(ImageDataPath("peer/" + name)); }

// Cuts bytes off the end of a fixture. The comparison comes first because the sizes are unsigned:
// dropping 60 bytes from a 40-byte file must give an empty buffer, not a huge wrapped size.
Bytes WithoutTail(const std::string& name, size_t drop) {
    Bytes b = Fixture(name);
    b.resize(b.size() > drop ? b.size() - drop : 0);
    return b;
}

// Keeps only the first bytes of a fixture. The minimum matters because resize() would otherwise
// lengthen a short file with zeros, and the case would no longer be about a truncated file.
Bytes Truncated(const std::string& name, size_t keep) {
    Bytes b = Fixture(name);
    b.resize(std::min(keep, b.size()));
    return b;
}

// Wraps `body` in a signature, a screen descriptor, a black and white global table and the closing
// 0x3B byte. The body may hold extension blocks before the frame, which is how the transparency
// test adds its graphic control block.
Bytes Gif(uint16_t sw, uint16_t sh, const Bytes& body) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, sw);
    Put16(b, sh);
    b.push_back(0x80);  // global table of 2 entries
    b.push_back(0);
    b.push_back(0);
    const Bytes table = {0, 0, 0, 255, 255, 255};
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(0x3B);
    return b;
}

// Image descriptor at (0, 0), then LZW data as one sub-block.
Bytes GifFrame(uint16_t w, uint16_t h, uint8_t minCode, const Bytes& data, uint8_t flags = 0) {
    Bytes b = {0x2C, 0, 0, 0, 0};
    Put16(b, w);
    Put16(b, h);
    // The callers pass 0, or 0x40 for an interlaced frame. Bit 0x80 would announce a local colour
    // table, which this builder doesn't write, so the decoder would take the LZW bytes for
    // colours.
    b.push_back(flags);
    b.push_back(minCode);
    // A sub-block's length is one byte, so `data` may hold at most 255 bytes. The zero pushed
    // after the data is the empty sub-block that ends the chain.
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0);
    return b;
}

// Builds just the 128-byte header; callers append the run-length data. The minimum corner stays
// (0, 0) and the maximum is inclusive, so xmax 3 and ymax 1 describe a 4 x 2 picture.
Bytes PcxHeader(uint16_t xmax, uint16_t ymax, uint8_t bits, uint8_t planes, uint16_t bytesPerLine) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = bits;
    b[8] = uint8_t(xmax);
    b[9] = uint8_t(xmax >> 8);
    b[10] = uint8_t(ymax);
    b[11] = uint8_t(ymax >> 8);
    b[65] = planes;
    b[66] = uint8_t(bytesPerLine);
    b[67] = uint8_t(bytesPerLine >> 8);
    return b;
}

Bytes Tga(uint8_t type, uint16_t mapLength, uint8_t mapBits, uint16_t w, uint16_t h, uint8_t depth,
          const Bytes& rest) {
    // No image id, and a colour map flag that follows `mapLength`, so the two cannot contradict
    // each other. The last two zeros are the index of the first map entry.
    Bytes b = {0, uint8_t(mapLength ? 1 : 0), type, 0, 0};
    Put16(b, mapLength);
    b.push_back(mapBits);
    // The four zero bytes are the x and y origin, 16 bits each.
    Put32(b, 0);
    Put16(b, w);
    Put16(b, h);
    b.push_back(depth);
    b.push_back(0);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// One row of the table test. `width` and `height` count only when `decodes` is true, and `error`
// only when it is false, so a row fills in the part that applies and leaves the rest at its
// default.
struct Malformed {
    const char* name;
    Bytes bytes;
    uint32_t type;
    bool decodes;
    const char* error;  // expected last error when the decode fails (nullptr: any)
    uint32_t width = 0, height = 0;
};

std::vector<Malformed> Cases() {
    // Some rows hinge on arithmetic. 65536 x 65536 pixels is 2^32, which becomes 0 in 32 bits. The
    // GIF bytes 0x44 0x01 with minimum code size 2 are the 3-bit codes 4, 0, 5: clear, one pixel,
    // end. The WBMP width 8F FF FF FF 7F carries seven bits a byte and comes to 0xFFFFFFFF. A WBMP
    // 9 pixels wide needs two bytes a row, so four rows need 8 bytes where one is present.
    return {
        // A size field far larger than the rows: only stride x height is read.
        {"bmp_size_image_larger", Bmp(4, 2, 24, 0, 0x7FFFFFF0, 0, 0, Repeat(64, 0x80)), DIB_TYPE_BMP, true, nullptr, 4, 2},
        {"bmp_palette_count_huge", Bmp(2, 2, 8, 0, 0, 100000, 300, Repeat(8, 1)), DIB_TYPE_BMP, true, nullptr, 2, 2},
        {"bmp_palette_on_24_bits", Bmp(2, 2, 24, 0, 0, 3, 3, Repeat(16, 9)), DIB_TYPE_BMP, true, nullptr, 2, 2},
        {"bmp_negative_width", Bmp(-4, 2, 24, 0, 0, 0, 0, Repeat(32, 0)), DIB_TYPE_BMP, false, "Error reading BMP info"},
        {"bmp_height_int_min", Bmp(4, INT_MIN, 24, 0, 0, 0, 0, {}), DIB_TYPE_BMP, false, "Error reading BMP info"},
        {"bmp_65536_square", Bmp(65536, 65536, 24, 0, 0, 0, 0, {}), DIB_TYPE_BMP, false, "DIBIMAGE_MAX_MEMORY exceeded"},
        {"bmp_unknown_depth", Bmp(2, 2, 2, 0, 0, 0, 4, Repeat(8, 0)), DIB_TYPE_BMP, false, "compression type not supported"},
        {"bmp_rle_on_24_bits", Bmp(2, 2, 24, 1, 0, 0, 0, Repeat(8, 0)), DIB_TYPE_BMP, false, "unknown compression"},
        // Runs past the row end, a delta far outside and an absolute run past the end.
        {"bmp_rle8_out_of_bounds", Bmp(3, 2, 8, 1, 0, 0, 256, {200, 5, 0, 2, 250, 250, 0, 255, 1, 2, 0, 1}),
         DIB_TYPE_BMP, true, nullptr, 3, 2},
        {"bmp_truncated_rows", Truncated("bmp_24.bmp", 200), DIB_TYPE_BMP, true, nullptr, 19, 13},
        {"bmp_short_header", Truncated("bmp_24.bmp", 30), DIB_TYPE_BMP, false, "Error reading BMP info"},
        {"gif_code_past_table", Gif(4, 4, GifFrame(4, 4, 2, {0xFF, 0xFF, 0xFF})), DIB_TYPE_GIF, true, nullptr, 4, 4},
        {"gif_min_code_size_1", Gif(4, 4, GifFrame(4, 4, 1, {0x44, 0x01})), DIB_TYPE_GIF, true, nullptr, 4, 4},
        {"gif_min_code_size_10", Gif(4, 4, GifFrame(4, 4, 10, {0x44, 0x01})), DIB_TYPE_GIF, true, nullptr, 4, 4},
        {"gif_frame_outside_screen", Gif(4, 4, GifFrame(9, 4, 2, {0x44, 0x01})), DIB_TYPE_GIF, false,
         "no frame inside the GIF screen"},
        {"gif_interlaced_taller_than_data", Gif(3, 9, GifFrame(3, 9, 2, {0x8C, 0x2D, 0x99}, 0x40)), DIB_TYPE_GIF, true,
         nullptr, 3, 9},
        {"gif_truncated", WithoutTail("gif_256.gif", 60), DIB_TYPE_GIF, true, nullptr, 19, 13},
        {"gif_not_gif", {'G', 'I', 'F', '7'}, DIB_TYPE_GIF, false, "Not a GIF"},
        {"gif_screen_huge", Gif(12622, 16944, GifFrame(4, 4, 2, {0x44, 0x01})), DIB_TYPE_GIF, false,
         "GIF screen too large"},
        {"png_truncated_in_data", Truncated("png_rgb8.png", 120), DIB_TYPE_PNG, false, nullptr},
        {"png_bad_crc", [] { Bytes b = Fixture("png_rgb8.png"); b[20] ^= 0x55; return b; }(), DIB_TYPE_PNG, false, nullptr},
        // Headers with sound CRCs claiming sizes no memory holds: refused before libpng
        // allocates its rows (a 65-byte file once took 8 GB).
        {"png_width_int_max", PngWithHeader(0x7FFFFFFF, 1, 8, 6, {0x78, 0x9C, 3, 0, 0, 0, 0, 1}),
         DIB_TYPE_PNG, false, nullptr},
        {"png_60000_square", PngWithHeader(60000, 60000, 8, 2, {0x78, 0x9C, 3, 0, 0, 0, 0, 1}), DIB_TYPE_PNG, false, "DIBIMAGE_MAX_MEMORY exceeded"},
        {"png_16_bit_rows_beyond_memory", PngWithHeader((1u << 25) + 1, 1, 16, 6, {0x78, 0x9C, 3, 0, 0, 0, 0, 1}), DIB_TYPE_PNG, false,
         "DIBIMAGE_MAX_MEMORY exceeded"},
        {"jpg_truncated", WithoutTail("jpg_420.jpg", 200), DIB_TYPE_JPG, true, nullptr, 37, 23},
        {"jpg_empty", {}, DIB_TYPE_JPG, false, nullptr},
        // A progressive header claiming 65500 x 65500: refused before libjpeg allocates for it.
        {"jpg_huge_progressive", [] {
             Bytes b = Fixture("jpg_progressive.jpg");
             // Starts behind the two-byte start marker and looks for FF C2, the progressive frame
             // header. The bound `i + 8 < b.size()` keeps the four writes below inside the buffer,
             // and lets an empty fixture fall through unpatched.
             for (size_t i = 2; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC2) {
                     // After the marker come two length bytes and one precision byte, then height
                     // and width with the high byte first. 0xFFDC is 65500, written to both.
                     b[i + 5] = 0xFF; b[i + 6] = 0xDC; b[i + 7] = 0xFF; b[i + 8] = 0xDC;
                     break;
                 }
             return b;
         }(), DIB_TYPE_JPG, false, "DIBIMAGE_MAX_MEMORY exceeded"},
        {"tif_truncated", Truncated("tif_lzw.tif", 100), DIB_TYPE_TIF, false, nullptr},
        {"tif_garbage", Repeat(64, 0x49), DIB_TYPE_TIF, false, "Error encountered while opening TIFF file"},
        {"pcx_planes_zero", [] { Bytes b = PcxHeader(3, 1, 8, 0, 4); b.resize(200, 1); return b; }(), DIB_TYPE_PCX, false,
         "corrupted PCX"},
        {"pcx_line_too_short", [] { Bytes b = PcxHeader(99, 1, 8, 1, 4); b.resize(400, 1); return b; }(), DIB_TYPE_PCX,
         false, "corrupted PCX"},
        {"pcx_five_planes", PcxHeader(3, 1, 1, 5, 4), DIB_TYPE_PCX, false, "Can't handle image with more than 4 planes"},
        {"pcx_run_past_end", [] { Bytes b = PcxHeader(3, 0, 8, 1, 4); b.push_back(0xFF); b.push_back(7); return b; }(),
         DIB_TYPE_PCX, false, "repeat count spans end of image"},
        {"pcx_truncated", [] { Bytes b = PcxHeader(3, 3, 8, 1, 4); b.push_back(1); return b; }(), DIB_TYPE_PCX, false,
         "corrupted PCX"},
        {"pcx_xmax_below_xmin", [] { Bytes b = PcxHeader(3, 3, 8, 1, 4); b[4] = 9; return b; }(), DIB_TYPE_PCX, false,
         "corrupted PCX"},
        {"tga_map_300", Tga(1, 300, 24, 2, 2, 8, Repeat(904, 0)), DIB_TYPE_TGA, false, "bad TGA header"},
        {"tga_depth_12", Tga(2, 0, 0, 2, 2, 12, Repeat(16, 0)), DIB_TYPE_TGA, false, "bad TGA header"},
        {"tga_type_5", Tga(5, 0, 0, 2, 2, 24, Repeat(16, 0)), DIB_TYPE_TGA, false, "Unknown TGA image type"},
        // One run-length packet of 128 pixels for a 2 x 2 picture: the rest is dropped.
        {"tga_rle_past_end", Tga(10, 0, 0, 2, 2, 24, {0xFF, 1, 2, 3}), DIB_TYPE_TGA, true, nullptr, 2, 2},
        {"tga_rle_truncated", Tga(10, 0, 0, 2, 2, 24, {0x81, 1, 2}), DIB_TYPE_TGA, false, "corrupted TGA"},
        {"wbmp_six_byte_integer", {0, 0, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 1}, DIB_TYPE_WBMP, false,
         "Corrupted WBMP"},
        {"wbmp_width_overflow", {0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1}, DIB_TYPE_WBMP, false, "Corrupted WBMP"},
        {"wbmp_truncated_header", {0, 0, 0x81}, DIB_TYPE_WBMP, false, "Not a WBMP"},
        {"wbmp_type_2", {2, 0, 1, 1}, DIB_TYPE_WBMP, false, "Unsupported WBMP type"},
        {"wbmp_zero_width", {0, 0, 0, 1}, DIB_TYPE_WBMP, false, "Corrupted WBMP"},
        {"wbmp_short_rows", {0, 0, 9, 4, 0xFF}, DIB_TYPE_WBMP, true, nullptr, 9, 4},
    };
}

// Google Test finds this by argument type and prints the case name in its messages in place of a
// dump of the struct's bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedFile : public ::testing::TestWithParam<Malformed> {};

// Runs each row through the decoder once and then checks the side that really happened, not the
// side the row expected. A file that decodes against expectation is therefore also compared with
// the default size 0 x 0 and has its pixels read.
TEST_P(MalformedFile, DecodesSafelyOrFailsClearly) {
    const Malformed& c = GetParam();
    CDibImage image;
    const bool ok = DecodeBytes(image, c.bytes, c.type);
    EXPECT_EQ(ok, c.decodes) << image.GetLastError();
    if (ok) {
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        // Every pixel is readable and the image turns and rotates.
        for (uint32_t y = 0; y < image.GetHeight(); ++y)
            for (uint32_t x = 0; x < image.GetWidth(); ++x) image.GetPixelColor(x, y);
        EXPECT_TRUE(image.Rotate(33, nullptr));
    } else {
        // A failed decode must leave no half-built picture behind and must always give a reason:
        // the exact text where the row names one, otherwise any text that is not empty.
        EXPECT_FALSE(image.IsValid());
        if (c.error) EXPECT_STREQ(image.GetLastError(), c.error);
        else EXPECT_STRNE(image.GetLastError(), "");
    }
}

// Cases() is evaluated while the tests are being registered, so the fixtures are read before any
// test body runs. The row's name becomes part of the test's name and must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MalformedFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(MalformedBmp, TruncatedRowsStayBlackAndOversizedPaletteIsSkipped) {
    CDibImage image;
    // The length is a 54-byte header plus two rows: 19 pixels x 3 bytes = 57, padded to 60. BMP
    // rows run from the bottom up, so rows 0 and 1 are present and row 12, the top one, is not.
    ASSERT_TRUE(DecodeBytes(image, Truncated("bmp_24.bmp", 54 + 60 * 2), DIB_TYPE_BMP));
    const dib::RgbQuad top = image.GetPixelColor(0, 12);
    EXPECT_EQ(top.rgbRed + top.rgbGreen + top.rgbBlue, 0);
    // The 300 entries in the file: 256 kept, the rest skipped, pixels found by offset.
    ASSERT_TRUE(DecodeBytes(image, Bmp(2, 2, 8, 0, 0, 300, 300, {7, 8, 0, 0, 9, 10, 0, 0}), DIB_TYPE_BMP));
    // The first stored row, 7 8, is row 0. Had the pixels been read straight after the 256 kept
    // entries, this index would be 1, the second byte of entry 256.
    EXPECT_EQ(image.GetPixelIndex(1, 0), 8);
    EXPECT_EQ(image.GetPaletteColor(255).rgbRed, 255);
}

TEST(MalformedBmp, NarrowAndEmptyBitFieldMasks) {
    // 16 bits with masks red 0x000F (4 bits), green 0 (none), blue 0xFFF0 (12 bits).
    Bytes pixels = {0x0F, 0x80, 0, 0};  // 0x800F: red all ones, blue top bit
    // Compression 3 announces bit-field masks, which stand between the 40-byte header and the
    // pixels. They are appended here by hand, so the pixel offset that Bmp() wrote is short by
    // their 12 bytes and is patched below.
    Bytes b = Bmp(1, 1, 16, 3, 0, 0, 0, {});
    const uint32_t masks[3] = {0x000F, 0, 0xFFF0};
    for (uint32_t m : masks) Put32(b, m);
    b.insert(b.end(), pixels.begin(), pixels.end());
    // Only the low byte of the offset needs changing: both 54 and 66 fit in one byte and the other
    // three are already 0.
    b[10] = 14 + 40 + 12;
    CDibImage image;
    ASSERT_TRUE(DecodeBytes(image, b, DIB_TYPE_BMP)) << image.GetLastError();
    const dib::RgbQuad c = image.GetPixelColor(0, 0);
    // Four bits of ones become 0xF0, not 0xFF: a narrow field is moved to the top of the byte and
    // its low bits stay 0. Blue is 0x800F & 0xFFF0, or 0x800 in 12 bits, whose top eight bits are
    // 0x80.
    EXPECT_EQ(c.rgbRed, 0xF0);
    EXPECT_EQ(c.rgbGreen, 0);
    EXPECT_EQ(c.rgbBlue, 0x80);
}

TEST(MalformedIco, FailingPngEntryFailsAndSizesComeFromTheHeader) {
    // An icon whose PNG entry is cut short.
    Bytes png = Truncated("png_rgba8.png", 90);
    Bytes ico = {0, 0, 1, 0, 2, 0};
    ico.insert(ico.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    Put32(ico, uint32_t(png.size()));
    // Data starts behind the 6-byte directory header and two 16-byte entries, at offset 38. The
    // second image follows the shortened PNG directly, so its offset adds the PNG's size.
    Put32(ico, 6 + 32);
    // Second entry: the entry claims 255 x 255, the bitmap header 2 x 2 (4 rows with the mask).
    ico.insert(ico.end(), {255, 255, 0, 0, 1, 0, 8, 0});
    // The size is the sum of the parts appended below: 40 for the header, 256 x 4 for the palette,
    // then two colour rows and two mask rows of 4 bytes each.
    Put32(ico, 40 + 1024 + 8 + 8);
    Put32(ico, uint32_t(6 + 32 + png.size()));
    ico.insert(ico.end(), png.begin(), png.end());
    Bytes header = Bmp(2, 4, 8, 0, 0, 0, 0, {});
    // An icon stores its bitmap without the 14-byte file header, so that part of Bmp()'s output is
    // left out.
    ico.insert(ico.end(), header.begin() + 14, header.end());
    for (int i = 0; i < 256; ++i) Put32(ico, uint32_t(i) * 0x010203);
    ico.insert(ico.end(), {1, 2, 0, 0, 3, 4, 0, 0});          // XOR rows
    ico.insert(ico.end(), {0x80, 0, 0, 0, 0x00, 0, 0, 0});    // AND mask: pixel (0, 0) masked

    CDibImage first;
    EXPECT_FALSE(DecodeBytes(first, ico, DIB_TYPE_ICO, 0));
    EXPECT_STRNE(first.GetLastError(), "");
    // The frame count comes from the directory, so it is known even though the chosen entry fails
    // to decode.
    EXPECT_EQ(first.GetNumFrames(), 2);

    CDibImage second;
    ASSERT_TRUE(DecodeBytes(second, ico, DIB_TYPE_ICO, 1)) << second.GetLastError();
    EXPECT_EQ(second.GetWidth(), 2u);
    EXPECT_EQ(second.GetHeight(), 2u);
    EXPECT_EQ(second.GetPixelIndex(1, 1), 4);
    // The masked pixel took an index no pixel uses, which became the key.
    EXPECT_EQ(second.GetTransIndex(), 255);
    // The file stores index 1 here. The decoder must have rewritten the pixel to 255, or the key
    // would not cover it.
    EXPECT_EQ(second.GetPixelIndex(0, 0), 255);
}

TEST(IcoMask, MaskOverOneColourBecomesTheColourKey) {
    // 24-bit 2 x 1 icon: black then white; the AND mask marks only the black pixel.
    Bytes ico = {0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 24, 0};
    // The 40-byte header, one colour row of 2 x 3 = 6 bytes padded to 8, and one mask row of 4.
    // The data begins at 22, behind the 6-byte directory header and its single 16-byte entry.
    Put32(ico, 40 + 8 + 4);
    Put32(ico, 22);
    // The height is 2 for a one-row icon because the header counts the colour rows and the mask
    // rows together.
    Bytes header = Bmp(2, 2, 24, 0, 0, 0, 0, {});
    ico.insert(ico.end(), header.begin() + 14, header.end());
    ico.insert(ico.end(), {0, 0, 0, 255, 255, 255, 0, 0});  // XOR row, padded to 8 bytes
    ico.insert(ico.end(), {0x80, 0, 0, 0});                  // AND row
    CDibImage image;
    ASSERT_TRUE(DecodeBytes(image, ico, DIB_TYPE_ICO)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DIB_TYPE_ICO);
    EXPECT_FALSE(image.AlphaIsValid());
    // A 24-bit picture has no palette to index, so 0 here says that a key is set, and the colour
    // itself comes from GetTransColor().
    EXPECT_EQ(image.GetTransIndex(), 0);
    const dib::RgbQuad key = image.GetTransColor();
    EXPECT_EQ(key.rgbRed + key.rgbGreen + key.rgbBlue, 0);
}

TEST(MalformedGif, TransparentIndexBeyondShortTable) {
    // Flag 0x01 says a transparent index is given, and that index is 200, although the global
    // table holds two colours.
    Bytes gce = {0x21, 0xF9, 4, 0x01, 0, 0, 200, 0};
    Bytes body = gce;
    // Read as 3-bit codes from the low end, 0x4C 0x01 is 4, 1, 5: clear, one pixel of index 1,
    // end. The second pixel of the row has no data.
    Bytes frame = GifFrame(2, 1, 2, {0x4C, 0x01});
    body.insert(body.end(), frame.begin(), frame.end());
    CDibImage image;
    ASSERT_TRUE(DecodeBytes(image, Gif(2, 1, body), DIB_TYPE_GIF));
    EXPECT_EQ(image.GetBpp(), 8u);  // all 256 entries are real
    EXPECT_EQ(image.GetTransIndex(), 200);
    const dib::RgbQuad key = image.GetTransColor();
    // Entry 200 lies past the colours in the file, yet the key must still have a defined colour:
    // white, 3 x 255 = 765.
    EXPECT_EQ(key.rgbRed + key.rgbGreen + key.rgbBlue, 3 * 255);
}

}  // namespace
