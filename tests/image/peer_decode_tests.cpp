// Every fixture that ImageMagick and netpbm made must decode to the pixels the
// peer decoded from the same file (tests/data/image/make_fixtures.sh).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <fstream>
#include <sstream>

#include "image/DibImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// One manifest line: a fixture, the frame to decode, the size expected, and `mode`, which sets how
// strictly pixels are compared. "key", "top5" and "near1" each relax one rule; with any other word
// the channels must match exactly.
struct PeerCase {
    std::string file;
    int32_t frame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string mode;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.file << "[" << c.frame << "]"; }

// A line that does not yield all five fields is skipped without a message, and a missing manifest
// gives an empty list. ManifestListsEveryFormat turns that empty list into a failure.
std::vector<PeerCase> ReadManifest() {
    std::vector<PeerCase> cases;
    std::ifstream in(ImageDataPath("peer/manifest.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PeerCase c;
        if (fields >> c.file >> c.frame >> c.width >> c.height >> c.mode) cases.push_back(c);
    }
    return cases;
}

class PeerDecode : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerDecode, MatchesPeerPixels) {
    const PeerCase& c = GetParam();
    const std::string path = ImageDataPath("peer/" + c.file);
    CDibImage image;
    ASSERT_TRUE(DecodeHostFile(image, path, TypeOfName(c.file), c.frame)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), c.width);
    ASSERT_EQ(image.GetHeight(), c.height);
    const std::vector<uint8_t> ref =
        ReadBytes(ImageDataPath("peer/" + c.file + "." + std::to_string(c.frame) + ".rgba"));
    // Four bytes a pixel. This must stop the test, since the loop below indexes `ref` without
    // further checks.
    ASSERT_EQ(ref.size(), size_t(c.width) * c.height * 4);

    // Stops after five differing pixels, so a wholly wrong decode doesn't flood the log.
    int mismatches = 0;
    for (uint32_t y = 0; y < c.height && mismatches < 5; ++y) {
        for (uint32_t x = 0; x < c.width && mismatches < 5; ++x) {
            const uint8_t* want = &ref[(size_t(y) * c.width + x) * 4];
            // The peer's rows run from the top down and the image's from the bottom up: with
            // height 13, reference row 0 is image row 12.
            const uint32_t row = c.height - 1 - y;
            const dib::RgbQuad got = image.GetPixelColor(x, row, true);
            const uint8_t have[4] = {got.rgbRed, got.rgbGreen, got.rgbBlue,
                                     image.AlphaIsValid() ? got.rgbReserved : uint8_t(255)};
            bool same = true;
            if (c.mode == "key" && want[3] == 0) {
                // A colour key stands for transparency: the pixel must carry it.
                const int key = image.GetTransIndex();
                same = key >= 0 && (image.IsIndexed() ? image.GetPixelIndex(x, row) == key
                                                      : (got.rgbRed == image.GetTransColor().rgbRed &&
                                                         got.rgbGreen == image.GetTransColor().rgbGreen &&
                                                         got.rgbBlue == image.GetTransColor().rgbBlue));
            } else {
                for (int ch = 0; ch < 4; ++ch) {
                    // Alpha is compared only where the decode keeps an alpha plane.
                    if (ch == 3 && !image.AlphaIsValid()) continue;
                    int a = have[ch], b = want[ch];
                    // Only the upper five bits of a colour count here, so 0xF8 and 0xFF are equal,
                    // both 31. Alpha is still compared in full.
                    if (c.mode == "top5" && ch < 3) {
                        a >>= 3;
                        b >>= 3;
                    }
                    const int tolerance = c.mode == "near1" ? 1 : 0;
                    if (std::abs(a - b) > tolerance) same = false;
                }
                // The reverse rule: a pixel the peer shows as not fully transparent must not carry
                // the key index, or it would vanish when drawn. This is checked on palette
                // pictures only.
                if (c.mode == "key" && want[3] != 0 && image.GetTransIndex() >= 0 && image.IsIndexed())
                    same = same && image.GetPixelIndex(x, row) != image.GetTransIndex();
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << c.file << " frame " << c.frame << " pixel (" << x << ", " << y << " from top): ours "
                              << int(have[0]) << "," << int(have[1]) << "," << int(have[2]) << "," << int(have[3])
                              << " peer " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                              << int(want[3]);
            }
        }
    }
}

// Test names may hold only letters, digits and underscores, so bmp_24.bmp frame 0 becomes
// bmp_24_bmp_0. Two files that differ only in punctuation would collide.
std::string CaseName(const ::testing::TestParamInfo<PeerCase>& info) {
    std::string name = info.param.file + "_" + std::to_string(info.param.frame);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerDecode, ::testing::ValuesIn(ReadManifest()), CaseName);

TEST(PeerDecode, ManifestListsEveryFormat) {
    // Guards against a fixture script that silently produced nothing.
    std::set<uint32_t> types;
    for (const PeerCase& c : ReadManifest()) types.insert(TypeOfName(c.file));
    // Counts distinct types, not files, so the number must change when a format is added to or
    // dropped from the manifest.
    EXPECT_EQ(types.size(), 9u);
}

}  // namespace
