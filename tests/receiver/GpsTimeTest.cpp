/*
 * Checks the conversion of a GPS week and seconds into UTC calendar time across several
 * leap-second offsets, and the refusal of seconds outside the week.
 */
#include "receiver/GpsTime.h"

#include <gtest/gtest.h>

namespace {

// Week 1930 begins at 2017-01-01 00:00:00 GPS time. 16 s less the old offset of 17 gives 23:59:59
// the day before; 18 s less the new 18 gives midnight.
struct TimeCase {
    uint32_t week;
    double seconds;
    int y, mo, d, h, mi;
    double s;
};

// Expected values from Python's datetime with the published GPS-UTC offsets.
const TimeCase kCases[] = {
    {1200, 0.0, 2003, 1, 4, 23, 59, 47.0},        // 13 s in 2003
    {1930, 18.0, 2017, 1, 1, 0, 0, 0.0},          // the 18th second takes effect
    {1930, 16.0, 2016, 12, 31, 23, 59, 59.0},
    {2300, 302400.5, 2024, 2, 7, 11, 59, 42.5},
    {260, 270248.0, 1985, 1, 2, 3, 4, 5.0},       // early January of the 1980s
    {625, 259207.0, 1992, 1, 1, 0, 0, 0.0},
    {0, 0.0, 1980, 1, 6, 0, 0, 0.0},
};

TEST(GpsTime, ConvertsToUtcWithLeapSeconds)
{
    for (const TimeCase& c : kCases) {
        UtcDateTime t;
        ASSERT_TRUE(GpsToUtc(c.week, c.seconds, t)) << c.week;
        EXPECT_EQ(t.year, c.y) << c.week << " " << c.seconds;
        EXPECT_EQ(t.month, c.mo) << c.week << " " << c.seconds;
        EXPECT_EQ(t.day, c.d) << c.week << " " << c.seconds;
        EXPECT_EQ(t.hour, c.h) << c.week << " " << c.seconds;
        EXPECT_EQ(t.minute, c.mi) << c.week << " " << c.seconds;
        EXPECT_DOUBLE_EQ(t.second, c.s) << c.week << " " << c.seconds;
    }
}

TEST(GpsTime, RefusesSecondsOutsideTheWeek)
{
    UtcDateTime t;
    t.year = 77;
    // A week has 7 * 86400 = 604800 seconds, so that value is already out of range. The 77 must
    // survive every refusal.
    for (double s : {-1.0, 604800.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(GpsToUtc(2000, s, t));
        EXPECT_EQ(t.year, 77);
    }
}

}  // namespace
