// The calculators' arithmetic against results built by hand: every line, point
// and offset below is constructed from a known answer with exact (integer or
// dyadic) arithmetic, so the expected values need no trigonometry of the code.
#include "tools/SurveyCalc.h"

#include <gtest/gtest.h>

#include <cmath>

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
