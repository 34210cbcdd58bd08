/*
 * Compares a drawn picture with a stored PNG, or stores it as the new PNG when the environment
 * asks for that. The form without a folder forwards to the general one, which reports a mismatch
 * as one failure with a pixel count.
 */
#include "platform/gdi/Png.h"
#include "tests/platform_gdi/GdiTestUtil.h"

void ExpectMatchesGolden(const Surface& picture, const std::string& name)
{
    ExpectMatchesGoldenIn(picture, "platform_gdi", name);
}

void ExpectMatchesGoldenIn(const Surface& picture, const std::string& folder, const std::string& name)
{
    const std::string golden = std::string(PELAGOR_TEST_DATA) + "/" + folder + "/" + name + ".png";
    if (const char* write = std::getenv("PELAGOR_WRITE_GOLDEN"); write && std::string(write) == "1") {
        ASSERT_TRUE(WritePng(picture, golden)) << golden;
        return;
    }
    Surface expected;
    ASSERT_TRUE(ReadPng(golden, expected)) << "missing golden picture " << golden;
    if (!(expected == picture)) {
        const std::string actual = std::string(::testing::TempDir()) + "/" + name + ".actual.png";
        WritePng(picture, actual);
        // Stays 0 when the sizes differ, because pixels are compared only over equal dimensions;
        // the failure is reported all the same.
        int differ = 0;
        if (expected.Width() == picture.Width() && expected.Height() == picture.Height())
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    differ += expected.At(x, y) != picture.At(x, y);
        ADD_FAILURE() << name << ": " << differ << " pixels differ from " << golden << "; drawn: " << actual;
    }
}
