/*
 * Checks the limits that the shell sets for each kind of number and the messages shown when an
 * entry breaks them. One test walks through all kinds and probes both bounds, one holds real
 * survey values that must stay acceptable, and one follows typed text through parsing and range
 * check to its message.
 */
#include "shell/helpers/ValueRange.h"

#include <gtest/gtest.h>

#include "resources/BuiltInResources.h"
#include "shell/helpers/NumberEntry.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"

#include <cmath>
#include <limits>

namespace {

class ValueRangeTest : public ::testing::Test {
protected:
    // Quantity names and messages are loaded as string resources, so these must be registered
    // before a test asks for them.
    void SetUp() override { RegisterBuiltInResources(); }
};

TEST_F(ValueRangeTest, EveryKindKeepsItsBoundsAndRefusesBeyondThem)
{
    // Kinds are numbered from 0 up to kCount, so a new one placed before kCount is tested without
    // any change here.
    for (int i = 0; i < static_cast<int>(Quantity::kCount); ++i) {
        const auto q = static_cast<Quantity>(i);
        const ValueRange& r = RangeOf(q);
        SCOPED_TRACE(i);
        EXPECT_LT(r.low, r.high);
        EXPECT_TRUE(InRange(q, r.low));
        EXPECT_TRUE(InRange(q, r.high));
        // The step past a bound is a millionth of the span plus 1e-9, so that it is not lost in
        // rounding at large bounds. A range of 0 to 100 would be probed at 100.000100001.
        EXPECT_FALSE(InRange(q, r.high + (r.high - r.low) * 1e-6 + 1e-9));
        EXPECT_FALSE(InRange(q, r.low - (r.high - r.low) * 1e-6 - 1e-9));
        // NaN compares false with everything, so a check written as "below low or above high"
        // would let it through.
        for (double v : {1e308, -1e308, std::numeric_limits<double>::infinity(), std::nan("")})
            EXPECT_FALSE(InRange(q, v));
        // Every kind has its own name, and the warning says the range.
        const std::wstring name = LoadStringW(r.nameId);
        EXPECT_FALSE(name.empty());
        const std::wstring warning = RangeWarning(q);
        EXPECT_NE(warning.find(name), std::wstring::npos);
        // The upper bound must appear with up to ten significant digits, so 10000000 is not
        // shortened to an exponent.
        EXPECT_NE(warning.find(FormatW(L"%.10g", r.high)), std::wstring::npos);
    }
}

TEST_F(ValueRangeTest, RealSurveyValuesAreKept)
{
    struct Real {
        Quantity q;
        double v;
    };
    // A zone-prefixed Gauss-Kruger easting, Everest Pakistan's and Maupertuis' ellipsoids,
    // UTM's and the local stereographic scale, a WGS 84 to Beijing 54 shift, an antenna
    // below its mark and a display filter's count of recent records that means no limit.
    for (const Real& r : {Real{Quantity::kGridCoordinate, 38512345.678}, Real{Quantity::kGridCoordinate, -4421309.2},
                          Real{Quantity::kSemiMajorAxis, 6377309.613}, Real{Quantity::kInverseFlattening, 191.0},
                          Real{Quantity::kInverseFlattening, 311.5}, Real{Quantity::kProjectionScale, 0.9996},
                          Real{Quantity::kProjectionScale, 0.9999079}, Real{Quantity::kDatumShift, -15.415},
                          Real{Quantity::kDatumRotation, 1.2}, Real{Quantity::kHeight, -430.5},
                          Real{Quantity::kHeight, 8848.86}, Real{Quantity::kFalseOffset, 10000000},
                          Real{Quantity::kAntennaHeight, 1.8}, Real{Quantity::kAntennaHeight, -0.3},
                          Real{Quantity::kRecentCount, -5}, Real{Quantity::kElevationMask, 15},
                          Real{Quantity::kCentralMeridian, -123.3}, Real{Quantity::kTcpPort, 2101}})
        EXPECT_TRUE(InRange(r.q, r.v)) << static_cast<int>(r.q) << " " << r.v;
    // A fractional mask is refused, although the whole value 15 passes above.
    EXPECT_FALSE(InRange(Quantity::kElevationMask, 10.5));
    EXPECT_FALSE(InRange(Quantity::kTcpPort, 0));
}

TEST_F(ValueRangeTest, TypedTextIsReadWhole)
{
    // Blanks around the number are ignored.
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L" -15.4 ").result, RangeCheck::kInRange);
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L" -15.4 ").value, -15.4);
    // 1e308 still fits a double and fails on range alone, while 1e999 overflows and is reported as
    // not finite.
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L"1e308").result, RangeCheck::kOutOfRange);
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L"1e999").result, RangeCheck::kNotFinite);
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L"nan").result, RangeCheck::kNotFinite);
    // The leading 12 is not accepted on its own: one stray character makes the whole text no
    // number.
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L"12x").result, RangeCheck::kNotNumber);
    EXPECT_EQ(CheckTypedNumber(Quantity::kDatumShift, L"").result, RangeCheck::kNotNumber);
    // Each result leads to its own message, and only a finite value beyond the bounds gets the
    // warning that states the range.
    EXPECT_EQ(RangeCheckMessage(Quantity::kDatumShift, CheckTypedNumber(Quantity::kDatumShift, L"inf")),
              LoadStringW(IDS_NUMBER_NOT_FINITE));
    EXPECT_EQ(RangeCheckMessage(Quantity::kDatumShift, CheckTypedNumber(Quantity::kDatumShift, L"1e308")),
              RangeWarning(Quantity::kDatumShift));
}

}  // namespace
