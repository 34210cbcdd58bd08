/*
 * Checks the conversion between packed degrees, where 30.1530 means 30 degrees 15 minutes 30
 * seconds, and radians, in both directions and for negative angles, with the rounding of seconds
 * close to 60.
 */
#include <gtest/gtest.h>

#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"

namespace {

TEST(DmsAngle, PackedDegreesToRadiansAndBack) {
    struct Case {
        double dms, degrees;
    } cases[] = {
        {30.1530, 30 + 15.0 / 60 + 30.0 / 3600},
        {-114.3000, -114.5},
        {0.0000001, 1.0 / 3600 * 0.001},   // 0.001 arc seconds
        {179.5959999, 179 + 59.0 / 60 + 59.999 / 3600},
        {0, 0},
    };
    for (const Case& c : cases) {
        const double rad = ConvertDmsAngle(c.dms, 1);
        EXPECT_NEAR(rad, c.degrees * geo::kDegToRad, 1e-15) << c.dms;
        if (c.dms != 0.0000001) {
            EXPECT_NEAR(ConvertDmsAngle(rad, 0), c.dms, 1e-10) << c.dms;
        }
    }
}

TEST(DmsAngle, SecondsThatRoundUpCarryIntoMinutesAndDegrees) {
    // 29.99999999 degrees is 29 59 59.999964, which rounds up to 30. With one 9 less the seconds
    // are 59.99964 and must stay.
    EXPECT_EQ(ConvertDmsAngle(29.99999999 * geo::kDegToRad, 0), 30.0);
    EXPECT_NEAR(ConvertDmsAngle(29.9999999 * geo::kDegToRad, 0), 29.595999964, 1e-10);
    EXPECT_NEAR(ConvertDmsAngle(-29.99999999 * geo::kDegToRad, 0), -30.0, 1e-12);
    EXPECT_EQ(ConvertDmsAngle(5e-10, 0), 0);
    EXPECT_EQ(ConvertDmsAngle(5e-10, 1), 0);
}

}  // namespace
