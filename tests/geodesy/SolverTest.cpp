// The least-squares solvers recover known parameters from noise-free pairs,
// and refuse point sets that cannot determine them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geodesy/Geodesy.h"
#include "platform/base/MessageBox.h"

namespace {

struct Xyz {
    double x, y, z;
};

// Geocentric points of a network of about 20 km around 30N 114E.
std::vector<Xyz> Network(int count, double spanDeg = 0.2) {
    CGeodesy g;
    std::vector<Xyz> v;
    for (int i = 0; i < count; ++i) {
        Xyz p;
        g.BlhToXyz(30 + spanDeg * std::sin(i * 1.7), 114 + spanDeg * std::cos(i * 2.3), 20 + 15 * i, p.x, p.y, p.z);
        v.push_back(p);
    }
    return v;
}

TEST(Solver, SevenParametersRecoveredFromNoiseFreePairs) {
    CGeodesy truth;
    truth.SetSevenPar(1, 15.2, -120.7, -48.3, 2.1e-6, -1.4e-6, 3.3e-6, -2.7e-6);
    for (int count : {3, 4, 8}) {
        SCOPED_TRACE(count);
        CGeodesy g;
        for (const Xyz& p : Network(count)) {
            Xyz t = p;
            truth.ApplySevenPar(t.x, t.y, t.z);
            g.AddSevenParPair(p.x, p.y, p.z, t.x, t.y, t.z);
        }
        ScriptedMessageBoxes boxes;
        ASSERT_EQ(g.SolveSevenPar(), 1);
        EXPECT_TRUE(boxes.Boxes().empty());
        // Every pair is reproduced to better than 0.01 mm.
        for (const Xyz& p : Network(count)) {
            Xyz a = p, b = p;
            truth.ApplySevenPar(a.x, a.y, a.z);
            g.ApplySevenPar(b.x, b.y, b.z);
            EXPECT_NEAR(b.x, a.x, 1e-5);
            EXPECT_NEAR(b.y, a.y, 1e-5);
            EXPECT_NEAR(b.z, a.z, 1e-5);
        }
    }
}

TEST(Solver, SevenParametersFromOneOrTwoPairsAreAShift) {
    CGeodesy g;
    g.AddSevenParPair(1, 2, 3, 11, 22, 33);
    ASSERT_EQ(g.SolveSevenPar(), 1);
    EXPECT_EQ(g.Seven().dX, 10);
    EXPECT_EQ(g.Seven().dY, 20);
    EXPECT_EQ(g.Seven().dZ, 30);
    g.AddSevenParPair(5, 5, 5, 7, 9, 11);
    ASSERT_EQ(g.SolveSevenPar(), 1);
    EXPECT_EQ(g.Seven().dX, 6);
    EXPECT_EQ(g.Seven().dY, 12);
    EXPECT_EQ(g.Seven().dZ, 18);
    EXPECT_EQ(g.Seven().wx, 0);
    EXPECT_EQ(g.Seven().dK, 0);
    CGeodesy empty;
    EXPECT_EQ(empty.SolveSevenPar(), 0);
}

TEST(Solver, DegeneratePointSetsFailAndLeaveTheBlock) {
    const Xyz a = Network(1)[0];
    CGeodesy g0;
    Xyz b0, b1;
    g0.BlhToXyz(30.0123456, 114.0456789, 33.3, b0.x, b0.y, b0.z);
    g0.BlhToXyz(30.0523456, 114.0856789, 33.3, b1.x, b1.y, b1.z);
    struct Case {
        const char* name;
        std::vector<Xyz> points;
    } sevenCases[] = {
        {"three identical pairs", {a, a, a}},
        {"three collinear pairs", {b0, {(b0.x + b1.x) / 2, (b0.y + b1.y) / 2, (b0.z + b1.z) / 2}, b1}},
        {"five collinear pairs",
         {b0, b1, {2 * b1.x - b0.x, 2 * b1.y - b0.y, 2 * b1.z - b0.z},
          {0.3 * b0.x + 0.7 * b1.x, 0.3 * b0.y + 0.7 * b1.y, 0.3 * b0.z + 0.7 * b1.z},
          {3 * b1.x - 2 * b0.x, 3 * b1.y - 2 * b0.y, 3 * b1.z - 2 * b0.z}}},
    };
    for (const Case& c : sevenCases) {
        SCOPED_TRACE(c.name);
        CGeodesy g;
        g.SetSevenPar(1, 1, 2, 3, 4e-6, 5e-6, 6e-6, 7e-6);
        for (const Xyz& p : c.points) g.AddSevenParPair(p.x, p.y, p.z, p.x + 10, p.y - 20, p.z + 30);
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        EXPECT_EQ(g.SolveSevenPar(), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"矩阵运算提示");
        EXPECT_EQ(g.Seven().dX, 1);
        EXPECT_EQ(g.Seven().wz, 6e-6);
        EXPECT_EQ(g.Seven().dK, 7e-6);
    }

    // Three height points on one line, with coordinates that are not round.
    CGeodesy g;
    g.SetFitPar(1, 0.5, 0, 0, 0, 0, 0, 100, 200);
    g.AddHeightPair(3312345.6789, 512345.4321, 50.123, 45.1);
    g.AddHeightPair(3312345.6789 + 123.456 * 1.1, 512345.4321 + 123.456 * 0.7, 50.2, 45.11);
    g.AddHeightPair(3312345.6789 + 377.77 * 1.1, 512345.4321 + 377.77 * 0.7, 50.3, 45.13);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(g.SolveFitParams(), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(g.Fit().a[0], 0.5);
    EXPECT_EQ(g.Fit().n0, 100);
}

TEST(Solver, PlaneFourParametersRecovered) {
    struct Case {
        const char* name;
        double cx, cy, theta, k;
    } cases[] = {
        {"small rotation, scale above 1", 125.25, -340.5, 0.00123, 1.0000213},
        {"negative rotation, scale below 1", -5000, 8000, -0.7, 0.98},
        {"quarter turn", 0, 0, M_PI / 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeodesy truth;
        truth.SetPlaneFourPar(1, c.cx, c.cy, c.theta, c.k, 0, 0);
        CGeodesy g;
        const double src[][2] = {{3301234.5, 501234.25}, {3305000, 498000}, {3299000, 503500}, {3302500.75, 507000}};
        for (auto& s : src) {
            double n = s[0], e = s[1];
            truth.ApplyPlaneFourPar(n, e);
            g.AddPlanePair(s[0], s[1], n, e);
        }
        ASSERT_EQ(g.SolvePlaneFourPar(), 1);
        EXPECT_NEAR(g.Plane().rotation, c.theta, 1e-12);
        EXPECT_NEAR(g.Plane().k, c.k, 1e-12);
        EXPECT_NEAR(g.Plane().northShift, c.cx, 1e-5);
        EXPECT_NEAR(g.Plane().eastShift, c.cy, 1e-5);
        EXPECT_EQ(g.Plane().originNorth, 0);
        EXPECT_EQ(g.Plane().originEast, 0);
    }
}

TEST(Solver, PlaneFourParameterSpecialCases) {
    CGeodesy same;
    same.AddPlanePair(100, 200, 100, 200);
    same.AddPlanePair(300, -50, 300, -50);
    ASSERT_EQ(same.SolvePlaneFourPar(), 1);
    EXPECT_NEAR(same.Plane().k, 1, 1e-15);
    EXPECT_NEAR(same.Plane().rotation, 0, 1e-15);
    EXPECT_NEAR(same.Plane().northShift, 0, 1e-9);
    EXPECT_NEAR(same.Plane().eastShift, 0, 1e-9);

    // All sources on one spot: nothing to rotate or scale.
    CGeodesy spot;
    spot.AddPlanePair(10, 10, 15, 25);
    spot.AddPlanePair(10, 10, 17, 21);
    ASSERT_EQ(spot.SolvePlaneFourPar(), 1);
    EXPECT_EQ(spot.Plane().k, 1);
    EXPECT_EQ(spot.Plane().rotation, 0);
    EXPECT_EQ(spot.Plane().northShift, 0);

    CGeodesy none;
    EXPECT_EQ(none.SolvePlaneFourPar(), 0);

    // Rotation about an origin: the origin itself only moves by the shift.
    CGeodesy g;
    g.SetPlaneFourPar(1, 3.5, -2.25, 0, 1.00001, 1000, 2000);
    double n = 1000, e = 2000;
    g.ApplyPlaneFourPar(n, e);
    EXPECT_DOUBLE_EQ(n, 1003.5);
    EXPECT_DOUBLE_EQ(e, 1997.75);
}

TEST(Solver, HeightSurfaceRecovered) {
    const double a[6] = {12.5, 2.1e-4, -3.3e-4, 4e-9, -2e-9, 6e-9};
    const double pts[][2] = {{3300100, 500200}, {3302500, 503100}, {3298000, 499000}, {3304100, 497500},
                             {3301000, 506000}, {3297500, 504200}, {3303300, 501300}};
    for (size_t count : {3u, 5u, 6u, 7u}) {
        SCOPED_TRACE(count);
        const bool full = count >= 6;
        double n0 = 0, e0 = 0;
        for (size_t i = 0; i < count; ++i) {
            n0 += pts[i][0] / count;
            e0 += pts[i][1] / count;
        }
        auto zeta = [&](double n, double e) {
            const double dx = n - n0, dy = e - e0;
            double z = a[0] + a[1] * dx + a[2] * dy;
            if (full) z += a[3] * dx * dx + a[4] * dy * dy + a[5] * dx * dy;
            return z;
        };
        CGeodesy g;
        g.SetFitCounts(3, 6);
        for (size_t i = 0; i < count; ++i) g.AddHeightPair(pts[i][0], pts[i][1], 60 + zeta(pts[i][0], pts[i][1]), 60);
        ScriptedMessageBoxes boxes;
        ASSERT_EQ(g.SolveFitParams(), 1);
        EXPECT_NEAR(g.Fit().n0, n0, 1e-6);
        EXPECT_NEAR(g.Fit().e0, e0, 1e-6);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NEAR(g.FitHeightAnomaly(pts[i][0], pts[i][1]), zeta(pts[i][0], pts[i][1]), 1e-5);
        if (!full) {
            EXPECT_EQ(g.Fit().a[3], 0);
        }
    }

    CGeodesy one;
    one.AddHeightPair(1, 2, 55.0, 50.0);
    ASSERT_EQ(one.SolveFitParams(), 1);
    EXPECT_EQ(one.Fit().a[0], 5.0);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(one.Fit().a[i], 0);
    one.AddHeightPair(7, 8, 52.0, 50.0);
    ASSERT_EQ(one.SolveFitParams(), 1);
    EXPECT_EQ(one.Fit().a[0], 3.5);
    CGeodesy none;
    EXPECT_EQ(none.SolveFitParams(), 0);
}

}  // namespace
