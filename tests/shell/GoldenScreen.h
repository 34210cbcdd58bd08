// Compares an area of the screen with a committed picture under tests/data/<folder>;
// PELAGOR_UPDATE_GOLDEN=1 writes the picture instead.
#pragma once

#include "platform/gdi/Png.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Needs the window to be drawn already, since it reads the screen as it stands. The comparison has
// no tolerance: one differing pixel fails it.
inline ::testing::AssertionResult ScreenMatchesGolden(const std::string& relativePath, const RECT& area)
{
    const std::string path = std::string(PELAGOR_TEST_DATA) + "/" + relativePath;
    const char* update = std::getenv("PELAGOR_UPDATE_GOLDEN");
    // Only the exact value 1 writes; with anything else, or with the variable unset, the picture
    // is compared.
    if (update && std::string(update) == "1")
        return WritePng(*ScreenSurface(), path, &area) ? ::testing::AssertionSuccess()
                                                       : ::testing::AssertionFailure() << "cannot write " << path;
    Surface golden;
    if (!ReadPng(path, golden))
        return ::testing::AssertionFailure() << "missing golden picture " << path;
    const int w = area.right - area.left, h = area.bottom - area.top;
    // Sizes must agree before the loop, which reads both surfaces over the same width and height.
    if (golden.Width() != w || golden.Height() != h)
        return ::testing::AssertionFailure() << "golden size " << golden.Width() << "x" << golden.Height();
    int differing = 0;
    // The picture starts at its own corner and the screen area at left and top: with left 10 and
    // top 20, golden (0, 0) is compared with screen (10, 20). Counting on after the first
    // difference lets the message show how large the change is.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += golden.At(x, y) != ScreenSurface()->At(area.left + x, area.top + y);
    if (differing)
        return ::testing::AssertionFailure() << differing << " pixels differ from " << path;
    return ::testing::AssertionSuccess();
}
