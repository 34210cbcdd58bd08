// A fresh device root per test, the test resource sets, and a language switch
// that goes through the platform's own lookup (the English set from the
// "<module path>.0409.mui" library beside the program).
#pragma once

#include "platform/base/Resources.h"
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <string>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Takes effect as after a restart of the program.
    void UseLanguage(LANGID lang);
    std::string root_;
};

// Compares a screen area with a golden PNG in tests/data/platform_ui. With
// PELAGOR_UPDATE_GOLDEN=1 in the environment the golden file is written instead
// (to be checked by eye before it is committed).
::testing::AssertionResult MatchesGolden(const std::string& goldenName, const RECT& area);
// Pixel of the screen.
uint32_t ScreenPixel(int x, int y);
