/*
 * Runs tables of inputs through four conversions: the compiler's date text to a dashed date, a
 * date and time text to its fields, a count of seconds to hours, minutes and seconds, and a
 * direction on the screen to a bearing. Each loop labels a failure with the row that caused it.
 */
#include "shell/helpers/DateTimeText.h"

#include <gtest/gtest.h>

#include "platform/base/Text.h"

namespace {

TEST(DateTimeTextTest, BuildDateFromCompilerText) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"Jan  1 2024", L"2024-1-1"}, {"Feb 29 2024", L"2024-2-29"}, {"Mar 15 2011", L"2011-3-15"},
        {"Apr 30 2012", L"2012-4-30"}, {"May  9 2013", L"2013-5-9"}, {"Jun  5 2011", L"2011-6-5"},
        {"Jul  4 2014", L"2014-7-4"}, {"Aug 31 2015", L"2015-8-31"}, {"Sep 10 2016", L"2016-9-10"},
        {"Oct  2 2017", L"2017-10-2"}, {"Nov 11 2018", L"2018-11-11"}, {"Dec 20 2010", L"2010-12-20"},
        {"Dec 20 201", L""}, {"", L""}, {"Dec 20 20x0", L""},
    };
    // A one-digit day arrives padded with a blank, and the result drops the padding: "Jan  1 2024"
    // gives 2024-1-1. A short year or one with a letter in it gives an empty text.
    for (const auto& [text, expected] : cases) EXPECT_EQ(FormatBuildDate(text), expected) << text;
    // Ties the table to the form of date the building compiler really supplies.
    EXPECT_FALSE(FormatBuildDate(__DATE__).empty());
}

TEST(DateTimeTextTest, ParsesDateAndTimeFields) {
    struct Case {
        const wchar_t* text;
        DateRecord date;
        HmsRecord time;
    } cases[] = {
        {L"2010-12-20 08:05:09.25", {2010, 12, 20}, {8, 5, 9.25}},
        {L"2024-2-29 23:59:59", {2024, 2, 29}, {23, 59, 59.0}},
        {L"2010-12-20", {2010, 12, 20}, {0, 0, 0.0}},
        {L"garbage", {0, 0, 0}, {0, 0, 0.0}},
        {L"", {0, 0, 0}, {0, 0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToMb(c.text));
        // Starting from -1 shows that the fields are written even when the text holds no date:
        // "garbage" must turn them into zeros.
        DateRecord date{-1, -1, -1};
        HmsRecord time{-1, -1, -1.0};
        // True is expected for garbage and empty text too, so a caller learns of a missing date
        // from the zeros, not from the result.
        EXPECT_TRUE(ParseDateTime(c.text, date, time));
        EXPECT_EQ(std::tie(date.year, date.month, date.day), std::tie(c.date.year, c.date.month, c.date.day));
        EXPECT_EQ(std::tie(time.hours, time.minutes, time.seconds),
                  std::tie(c.time.hours, c.time.minutes, c.time.seconds));
    }
}

TEST(DateTimeTextTest, SecondsToHoursMinutesSeconds) {
    struct Case {
        int32_t seconds;
        // Hours do not wrap after a day: 90061 = 25 * 3600 + 60 + 1 gives 25, 1, 1.
        HmsRecord hms;
    } cases[] = {{0, {0, 0, 0}}, {59, {0, 0, 59}}, {60, {0, 1, 0}}, {3599, {0, 59, 59}},
                 {3600, {1, 0, 0}}, {3661, {1, 1, 1}}, {90061, {25, 1, 1}}};
    for (const Case& c : cases) {
        const HmsRecord r = SecondsToHms(c.seconds);
        EXPECT_EQ(std::tie(r.hours, r.minutes, r.seconds), std::tie(c.hms.hours, c.hms.minutes, c.hms.seconds))
            << c.seconds;
    }
}

TEST(DateTimeTextTest, ScreenBearingPointsTheWayOfTheScreen) {
    struct Case {
        int x1, y1;
        // Screen y grows downwards, so (0, -10) is straight up, which counts as 360 and not 0.
        // From there the bearing grows anticlockwise: left is 90, down 180, right 270.
        double bearing;
    } cases[] = {{0, -10, 360.0}, {10, 0, 270.0}, {0, 10, 180.0}, {-10, 0, 90.0},
                 {10, -10, 315.0}, {-10, -10, 45.0}, {-10, 10, 135.0}};
    for (const Case& c : cases) EXPECT_NEAR(ScreenBearing(0, 0, c.x1, c.y1), c.bearing, 1e-9) << c.x1 << "," << c.y1;
}

}  // namespace
