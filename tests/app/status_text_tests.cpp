#include "shell/app/StatusLineText.h"

#include <gtest/gtest.h>

TEST(StatusLineText, ResidualBands)
{
    const struct {
        float r;
        const wchar_t* text;
    } cases[] = {{1234.5f, L"999"}, {1000.5f, L"999"}, {150.4f, L"150"}, {100.5f, L"100"},
                 {12.34f, L"12.3"}, {3.456f, L"3.46"}, {0.0f, L"0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(ResidualText(c.r), c.text) << c.r;
}

TEST(StatusLineText, SatellitesOutsideOneToTwentyThreeShowZero)
{
    const struct {
        int n;
        const wchar_t* text;
    } cases[] = {{0, L"0"}, {1, L"1"}, {12, L"12"}, {23, L"23"}, {24, L"0"}, {-3, L"0"}};
    for (const auto& c : cases)
        EXPECT_EQ(SatellitesText(c.n), c.text) << c.n;
}

TEST(StatusLineText, ElapsedTime)
{
    const struct {
        double start;
        unsigned now;
        const wchar_t* text;
    } cases[] = {
        {1000.0, 1000 + 3724, L"1:02"},  // 3725 s with the counted first second
        {1000.0, 1000 + 124, L"2:05"},
        {1000.0, 1000 + 41, L"42"},
        {1000.5, 1001, L"1"},
        {1000.5, 1000, L""},               // the start's own second: the label keeps its text
        {1002.0, 1000, L""},               // a time before the start: the label keeps its text
        {0.0, 5000, L""},                  // not recording
        {604790.0, 9, L"20"},              // the GPS week turned over while recording
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedText(c.start, c.now), c.text) << c.start << " -> " << c.now;
}
