/*
 * Checks angles written as degrees, minutes and seconds in three styles: packed, with signs, and
 * compact. One table of worked rows goes through all the styles, and random angles are then
 * compared with GeoConvert as an independent judge. The hard part throughout is the carry: seconds
 * that round up to 60 must raise the minute, and a full minute the degree. The signed style takes
 * its signs from resources, so the fixture registers a string table before the first test.
 */
#include "shell/helpers/DmsText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "platform/base/Resources.h"
#include "platform/base/Text.h"

namespace {

struct DmsCase {
    double degrees;
    int decimals;
    // Minutes and seconds follow the point as plain digits, with the seconds' own point left out:
    // 112, 30 and 05.1234 give 112.30051234. With no decimals the seconds take three digits, so 5
    // s is written 005 in every style.
    const wchar_t* packed;
    // Degrees are padded to three digits after the minus: -0.5 gives -000d30m00.000s.
    const wchar_t* signs;
    // Degrees have no padding here, but the minus stays even when they are 0: -0.5 gives
    // -0,30,00.000.
    const wchar_t* compact;
};

// Expected texts worked out by hand from the degrees, minutes and seconds.
const DmsCase kCases[] = {
    {112.0 + 30.0 / 60 + 5.1234 / 3600, 4, L"112.30051234", L"112d30m05.1234s", L"112,30,05.1234"},
    {0.0, 3, L"0.0000000", L"000d00m00.000s", L"0,00,00.000"},
    {-0.5, 3, L"-0.3000000", L"-000d30m00.000s", L"-0,30,00.000"},
    {30.999999999, 3, L"31.0000000", L"031d00m00.000s", L"31,00,00.000"},
    // 59.9996 s rounds to 60.000 with three decimals: it carries instead.
    {12.0 + 30.0 / 60 + 59.9996 / 3600, 3, L"12.3100000", L"012d31m00.000s", L"12,31,00.000"},
    {12.0 + 59.0 / 60 + 59.9996 / 3600, 3, L"13.0000000", L"013d00m00.000s", L"13,00,00.000"},
    {-(45.0 + 59.0 / 60 + 59.96 / 3600), 1, L"-46.00000", L"-046d00m00.0s", L"-46,00,00.0"},
    {5.0 + 5.0 / 3600, 0, L"5.00005", L"005d00m005s", L"5,00,005"},
    {5.0 + 59.6 / 3600, 0, L"5.01000", L"005d01m000s", L"5,01,000"},
    {359.5 + 0.2 / 3600, 2, L"359.300020", L"359d30m00.20s", L"359,30,00.20"},
    // Beyond any integer type: an imported file may hold such a number.
    {9.3e18, 0, L"9300000000000000000.00000", L"9300000000000000000d00m000s", L"9300000000000000000,00,000"},
    {-1180591620717411303424.0, 1, L"-1180591620717411303424.00000", L"-1180591620717411303424d00m00.0s",
     L"-1180591620717411303424,00,00.0"},
    // Not a number at all: shown as zero, never undefined arithmetic.
    {NAN, 2, L"0.000000", L"000d00m00.00s", L"0,00,00.00"},
    {INFINITY, 2, L"0.000000", L"000d00m00.00s", L"0,00,00.00"},
    {-INFINITY, 0, L"0.00000", L"000d00m000s", L"0,00,000"},
};

class DmsTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Plain letters instead of the usual signs prove that style 1 reads the table. Both
        // objects are static because the table points at the strings and must not outlive them.
        static const StringEntry strings[] = {{kIdsDegreeSign, L"d"}, {kIdsMinuteSign, L"m"}, {kIdsSecondSign, L"s"}};
        static const PelagorResourceTableData table{PELAGOR_RESOURCE_TABLE_VERSION, LANG_ID_CHINESE, strings, 3,
                                                    nullptr, 0};
        RegisterResourceSet(table);
    }
};

TEST_F(DmsTextTest, EveryStyleRoundsThenCarries) {
    for (const DmsCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " / " << c.decimals);
        EXPECT_EQ(FormatDms(c.degrees, 0, c.decimals), c.packed);
        EXPECT_EQ(FormatDms(c.degrees, 1, c.decimals), c.signs);
        EXPECT_EQ(FormatDmsCompact(c.degrees, L',', c.decimals), c.compact);
    }
}

TEST_F(DmsTextTest, SignsComeFromTheCaller) {
    // The parts are added first and the sum is negated, so one minus in front covers the whole
    // angle.
    EXPECT_EQ(FormatDmsWithSigns(-(23.0 + 26.0 / 60 + 21.406 / 3600), 3, L"°", L"′", L"″"), L"-023°26′21.406″");
}

// GeographicLib's GeoConvert prints latitudes as d:mm:ss.sss, rounding and carrying
// on its own; our compact text must agree on many random angles, including some
// that sit just below a whole minute.
TEST_F(DmsTextTest, AgreesWithGeoConvert) {
    std::mt19937_64 rng(20261212);
    // The angles are passed on as latitudes, so they stay inside 90 degrees.
    std::uniform_real_distribution<double> any(-89.9, 89.9);
    std::vector<double> angles;
    for (int i = 0; i < 300; ++i) angles.push_back(any(rng));
    // Each pair lies on both sides of a rounding limit. With three decimals a gap of 0.0004 makes
    // 59.9996 s, which rounds to 60.000 and carries, while 0.0006 makes 59.9994 s, which stays
    // 59.999.
    const double belowMinute[] = {0.06, 0.04, 0.006, 0.004, 0.0006, 0.0004, 0.00004};
    for (int i = 0; i < 140; ++i) {
        // Minutes stop at 58, so a carry gives at most 59 and the largest angle, just under
        // 89°59′, remains a valid latitude.
        const double minutes = std::floor(std::fabs(any(rng))) + (i % 59) / 60.0;
        const double angle = minutes + (60.0 - belowMinute[i % 7]) / 3600;
        angles.push_back(i % 2 ? -angle : angle);
    }
    for (int decimals = 1; decimals <= 3; ++decimals) {
        SCOPED_TRACE(decimals);
        std::ostringstream input;
        // Seventeen significant digits bring a double through text unchanged; fewer could push an
        // angle over a rounding limit.
        input.precision(17);
        for (double a : angles) input << a << " 0\n";
        // GeoConvert's -p 0 already prints one decimal of a second, hence the minus one and a loop
        // that starts at 1.
        const std::string command = "printf '%s' '" + input.str() + "' | GeoConvert -: -p " + std::to_string(decimals - 1);
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256];
        size_t i = 0;
        for (; i < angles.size() && std::fgets(line, sizeof line, pipe); ++i) {
            // "05:00:00.0N 000:00:00.0E": degrees are zero-padded, the hemisphere gives the sign.
            std::string lat(line, std::string(line).find(' '));
            const bool south = lat.back() == 'S';
            lat.pop_back();
            const size_t colon = lat.find(':');
            // stoi drops the zero padding and the minus replaces the hemisphere: "05:00:00.0S"
            // becomes "-5:00:00.0".
            const std::string expected = (south ? "-" : "") + std::to_string(std::stoi(lat.substr(0, colon))) +
                                         lat.substr(colon);
            EXPECT_EQ(WideToMb(FormatDmsCompact(angles[i], L':', decimals)), expected) << angles[i];
        }
        EXPECT_EQ(::pclose(pipe), 0) << "GeoConvert (geographiclib-tools) is needed";
        // The loop also ends when the output does, so without this check a short answer would pass
        // with only some angles compared.
        EXPECT_EQ(i, angles.size());
    }
}

}  // namespace
