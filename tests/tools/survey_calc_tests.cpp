// The calculators' arithmetic against results built by hand: every line, point
// and offset below is constructed from a known answer with exact (integer or
// dyadic) arithmetic, so the expected values need no trigonometry of the code.
#include "tools/SurveyCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

GridPoint Along(GridPoint p, GridPoint d, double t) { return {p.north + t * d.north, p.east + t * d.east}; }

TEST(IntersectLines, CrossingPointsBuiltFromTheirAnswer)
{
    // Each line runs through X along an integer direction, from s·d to t·d.
    const struct {
        GridPoint x, d1, d2;
    } cases[] = {
        {{1, 1}, {1, 1}, {-1, 1}},                 // the diagonals of a square
        {{3380123.25, 500456.5}, {3, 4}, {-4, 3}}, // grid-sized, at right angles
        {{-50, 75.5}, {0, 1}, {1, 0}},             // constant north against constant east
        {{10, -20}, {1, 0}, {7, -2}},              // line 1 at constant east
        {{0.5, 0.25}, {1000, 1}, {1000, 2}},       // near-parallel
        {{-7, -9}, {-2, -5}, {5, 1}},              // directions in the third and fourth quadrants
    };
    for (const auto& c : cases) {
        GridPoint got{};
        ASSERT_EQ(IntersectLines(Along(c.x, c.d1, -3), Along(c.x, c.d1, 2), Along(c.x, c.d2, 5), Along(c.x, c.d2, 1), got),
                  CalcStatus::Ok)
            << c.x.north;
        const double tolerance = 1e-9 * (1 + std::fabs(c.x.north) + std::fabs(c.x.east));
        EXPECT_NEAR(got.north, c.x.north, tolerance);
        EXPECT_NEAR(got.east, c.x.east, tolerance);
    }
    // Segments that do not reach each other still cross where their lines do.
    GridPoint got{};
    ASSERT_EQ(IntersectLines({0, 0}, {1, 1}, {10, 0}, {9, 1}, got), CalcStatus::Ok);
    EXPECT_NEAR(got.north, 5, 1e-12);
    EXPECT_NEAR(got.east, 5, 1e-12);
}

// Points typed to the millimetre, held as whole millimetres: the crossing of the
// typed lines is then a ratio of integers, worked here without rounding.
__extension__ typedef __int128 Wide;
struct MmPoint {
    int64_t north, east;
};

GridPoint Typed(MmPoint p) { return {static_cast<double>(p.north) / 1000, static_cast<double>(p.east) / 1000}; }

// The crossing's north and east in millimetres, to a long double's precision.
void ExactCrossing(const MmPoint (&p)[4], long double& north, long double& east)
{
    const Wide d1n = p[1].north - p[0].north, d1e = p[1].east - p[0].east;
    const Wide d2n = p[3].north - p[2].north, d2e = p[3].east - p[2].east;
    const Wide wn = p[2].north - p[0].north, we = p[2].east - p[0].east;
    const Wide den = d1n * d2e - d1e * d2n, num = wn * d2e - we * d2n;
    const auto part = [&](Wide base, Wide d) {
        const Wide q = num * d / den, r = num * d % den;
        return static_cast<long double>(base) + static_cast<long double>(q) +
               static_cast<long double>(r) / static_cast<long double>(den);
    };
    north = part(p[0].north, d1n);
    east = part(p[0].east, d1e);
}

std::string Shown(double metres)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", metres);
    return text;
}

TEST(IntersectLines, EastingsWithTheZoneNumberKeepEveryDigit)
{
    // The surveyor's case in a 3-degree zone 38: "Cal." must show the crossing of
    // the typed points, 3405199.986, not 3405199.949.
    {
        const MmPoint p[4] = {{3403657935, 38499239882}, {3405657935, 38499239881},
                              {3405187879, 38499124654}, {3405212093, 38499355110}};
        GridPoint got{};
        ASSERT_EQ(IntersectLines(Typed(p[0]), Typed(p[1]), Typed(p[2]), Typed(p[3]), got), CalcStatus::Ok);
        long double n = 0, e = 0;
        ExactCrossing(p, n, e);
        EXPECT_EQ(Shown(got.north), "3405199.986");
        EXPECT_NEAR(got.north, static_cast<double>(n / 1000), 1e-6);
        EXPECT_NEAR(got.east, static_cast<double>(e / 1000), 1e-6);
    }
    // A 2 km first line whose cross coordinate changes by millimetres or
    // centimetres, nearly grid north and nearly grid east, crossed by a short
    // second line at a steep angle; eastings carry a zone number.
    std::mt19937_64 random(69);
    const auto in = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
    int shownWrong = 0, cases = 0;
    for (int i = 0; i < 20000; ++i) {
        const bool gridNorth = i % 2 == 0;
        const int64_t drift = (i % 4 < 2 ? 1 : 10) * in(1, 3) * (in(0, 1) ? 1 : -1);
        const int64_t zone = in(13, 45) * 1000000000LL, n0 = in(2000000000, 5000000000);
        const int64_t e0 = zone + in(300000000, 700000000);
        MmPoint p[4];
        p[0] = {n0, e0};
        p[1] = gridNorth ? MmPoint{n0 + 2000000, e0 + drift} : MmPoint{n0 + drift, e0 + 2000000};
        // The second line crosses the first somewhere along it, about 230 m long.
        const int64_t along = in(100000, 1900000), side = in(20000, 200000);
        const int64_t across = in(-60000, 60000);
        if (gridNorth) {
            p[2] = {n0 + along - across / 2, e0 - side};
            p[3] = {n0 + along + across / 2, e0 + in(20000, 200000)};
        } else {
            p[2] = {n0 - side, e0 + along - across / 2};
            p[3] = {n0 + in(20000, 200000), e0 + along + across / 2};
        }
        GridPoint got{};
        ASSERT_EQ(IntersectLines(Typed(p[0]), Typed(p[1]), Typed(p[2]), Typed(p[3]), got), CalcStatus::Ok) << i;
        long double n = 0, e = 0;
        ExactCrossing(p, n, e);
        // A micrometre is what the typed values' own binary form can move the
        // crossing by, far below the millimetre shown.
        ASSERT_NEAR(got.north, static_cast<double>(n / 1000), 1e-6) << i;
        ASSERT_NEAR(got.east, static_cast<double>(e / 1000), 1e-6) << i;
        const long double frac = n - std::floor(n);
        if (std::fabs(frac - 0.5L) > 0.01L) {  // clear of a rounding tie
            ++cases;
            if (Shown(got.north) != Shown(static_cast<double>(n / 1000)))
                ++shownWrong;
        }
    }
    EXPECT_EQ(shownWrong, 0) << "of " << cases;
}

TEST(IntersectLines, DegenerateLinesGiveAStatusAndLeaveTheResult)
{
    const struct {
        GridPoint a1, a2, b1, b2;
        CalcStatus status;
    } cases[] = {
        {{5, 0}, {5, 10}, {8, 0}, {8, 3}, CalcStatus::ParallelLines},          // both at constant north
        {{0, 5}, {10, 5}, {0, 8}, {3, 8}, CalcStatus::ParallelLines},          // both at constant east
        {{0, 0}, {2, 2}, {0, 1}, {5, 6}, CalcStatus::ParallelLines},           // parallel diagonals
        {{0, 0}, {2, 2}, {4, 4}, {7, 7}, CalcStatus::ParallelLines},           // one line twice
        {{3380000, 500000}, {3380300, 500400}, {3380001, 500000}, {3380601, 500800}, CalcStatus::ParallelLines},
        {{1, 1}, {1, 1}, {0, 0}, {5, 6}, CalcStatus::ZeroLengthLine},
        {{0, 0}, {5, 6}, {2, 3}, {2, 3}, CalcStatus::ZeroLengthSecondLine},
    };
    for (const auto& c : cases) {
        GridPoint kept{123, 456};
        EXPECT_EQ(IntersectLines(c.a1, c.a2, c.b1, c.b2, kept), c.status) << c.b1.north << "," << c.b1.east;
        EXPECT_EQ(kept.north, 123);
        EXPECT_EQ(kept.east, 456);
    }
}

TEST(OffsetFromLine, TurnAndDistanceInEveryQuadrant)
{
    const struct {
        GridPoint a, b, p;
        double angle, distance;
    } cases[] = {
        {{0, 0}, {10, 0}, {10, 5}, 90, 5},
        {{0, 0}, {10, 0}, {10, -5}, -90, 5},
        {{0, 0}, {10, 0}, {20, 0}, 0, 0},     // on the line, beyond the end
        {{0, 0}, {10, 0}, {3, 0}, 180, 0},    // on the line, back towards the start
        {{0, 0}, {10, 0}, {15, 5}, 45, 5},
        {{0, 0}, {10, 0}, {5, 5}, 135, 5},
        {{0, 0}, {10, 0}, {5, -5}, -135, 5},
        {{0, 0}, {10, 0}, {15, -5}, -45, 5},
        {{100, 100}, {100, 110}, {105, 110}, -90, 5},  // line heading east
        {{100, 110}, {100, 100}, {105, 100}, 90, 5},   // line heading west
        {{10, 0}, {0, 0}, {0, 5}, -90, 5},             // line heading south
        // A 3-4-5 line at grid size: P two units along its right-hand normal (-4, 3) from B.
        {{3380000, 500000}, {3380300, 500400}, {3380292, 500406}, 90, 10},
    };
    for (const auto& c : cases) {
        double angle = 999, distance = 999;
        ASSERT_EQ(OffsetFromLine(c.a, c.b, c.p, angle, distance), CalcStatus::Ok) << c.p.north << "," << c.p.east;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.p.north << "," << c.p.east;
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.p.north << "," << c.p.east;
        EXPECT_GT(angle, -180);
        EXPECT_LE(angle, 180);
    }
}

TEST(OffsetFromLine, NearAndDegenerateCases)
{
    double angle = 7, distance = 7;
    // A nanometre off a kilometre line: a finite, tiny distance, where Heron's formula fails.
    ASSERT_EQ(OffsetFromLine({0, 0}, {1000, 0}, {500, 1e-9}, angle, distance), CalcStatus::Ok);
    EXPECT_TRUE(std::isfinite(distance));
    EXPECT_NEAR(distance, 1e-9, 1e-12);
    EXPECT_NEAR(std::fabs(angle), 180, 1e-6);
    // Exactly on a long oblique line.
    ASSERT_EQ(OffsetFromLine({3380000, 500000}, {3380300, 500400}, {3380150, 500200}, angle, distance), CalcStatus::Ok);
    EXPECT_EQ(distance, 0);
    angle = distance = 7;
    EXPECT_EQ(OffsetFromLine({5, 5}, {5, 5}, {1, 2}, angle, distance), CalcStatus::ZeroLengthLine);
    EXPECT_EQ(angle, 7);
    EXPECT_EQ(distance, 7);
    // The line's end itself: no offset, and the direction to it taken as azimuth
    // 360, so the turn is 180 less the azimuth from the end back to the start.
    const struct {
        GridPoint a, b;
        double angle;
    } ends[] = {
        {{0, 0}, {10, 0}, 0},     // heading north: back azimuth 180
        {{0, 0}, {0, 10}, -90},   // heading east: back azimuth 270
        {{0, 10}, {0, 0}, 90},    // heading west: back azimuth 90
        {{0, 0}, {-5, -5}, 135},  // heading south-west: back azimuth 45
    };
    for (const auto& e : ends) {
        ASSERT_EQ(OffsetFromLine(e.a, e.b, e.b, angle, distance), CalcStatus::Ok) << e.angle;
        EXPECT_NEAR(angle, e.angle, 1e-9);
        EXPECT_EQ(distance, 0);
    }
}

TEST(PolarPoint, EveryQuadrantOfAzimuth)
{
    const double pi = std::acos(-1.0), r3 = std::sqrt(3.0);
    const struct {
        double degrees, north, east;  // distance 2 from (100, 200)
    } cases[] = {
        {0, 102, 200},       {30, 100 + r3, 201},  {90, 100, 202},      {120, 99, 200 + r3},
        {180, 98, 200},      {210, 100 - r3, 199}, {270, 100, 198},     {300, 101, 200 - r3},
        {-60, 101, 200 - r3}, {390, 100 + r3, 201},
    };
    for (const auto& c : cases) {
        const GridPoint p = PolarPoint({100, 200}, c.degrees * pi / 180, 2);
        EXPECT_NEAR(p.north, c.north, 1e-12) << c.degrees;
        EXPECT_NEAR(p.east, c.east, 1e-12) << c.degrees;
    }
    // A zero distance stays on the known point.
    const GridPoint same = PolarPoint({3380000.5, 500000.25}, 1.234, 0);
    EXPECT_EQ(same.north, 3380000.5);
    EXPECT_EQ(same.east, 500000.25);
}

} // namespace
