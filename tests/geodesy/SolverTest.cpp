// The least-squares solvers recover known parameters from noise-free pairs,
// and refuse point sets that cannot determine them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
        // The unequal steps 1.7 and 2.3 inside sine and cosine keep the points off a common line,
        // which the solver could not use. Nothing is random, so two calls with the same count
        // return the same points, and the first is at 30, 114.2 with height 20 m.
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
        // Pairs pile up in the engine until it is solved, so every count needs a fresh one.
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
            // The transformed points are compared, not the parameters. On a network this small a
            // rotation and a shift can nearly replace each other: 1e-9 rad moves all points by
            // several millimetres, almost alike, and a small change of the shift takes that up
            // again.
            truth.ApplySevenPar(a.x, a.y, a.z);
            g.ApplySevenPar(b.x, b.y, b.z);
            EXPECT_NEAR(b.x, a.x, 1e-5);
            EXPECT_NEAR(b.y, a.y, 1e-5);
            EXPECT_NEAR(b.z, a.z, 1e-5);
        }
    }
}

// Small control networks: the normal equations of the seven parameters on
// raw geocentric coordinates (6.4e6 m beside unit columns) lose the digits
// such a network is made of. Networks of 20 m to 50 km, three to twelve
// pairs, at several latitudes, against the same least squares solved in quad
// precision on the unreduced coordinates (Gaussian elimination with partial
// pivoting over __float128).
using Quad = __float128;

// Here dK stands last, as in SetSevenPar; the quad routines want it fourth, so it is moved when
// the truth is copied into an array.
struct SevenTruth {
    double dX, dY, dZ, wx, wy, wz, dK;
};

// The transformation in quad: X' = dX + (1 + dK) X + Wz Y - Wy Z, ...
void ApplyQuad(const Quad par[7], const double p[3], Quad out[3]) {
    // par: dX, dY, dZ, dK, Wx, Wy, Wz (the order of the normal equations)
    const Quad x = p[0], y = p[1], z = p[2], k = 1 + par[3];
    out[0] = par[0] + k * x + par[6] * y - par[5] * z;
    out[1] = par[1] - par[6] * x + k * y + par[4] * z;
    out[2] = par[2] + par[5] * x - par[4] * y + k * z;
}

// x = -(AᵀA)⁻¹ Aᵀ L with the rows (1,0,0,X,0,-Z,Y), (0,1,0,Y,Z,0,-X), (0,0,1,Z,-Y,X,0) and L = source - target.
bool QuadLeastSquares(const std::vector<std::array<double, 6>>& pairs, Quad x[7]) {
    // Columns 0 to 6 hold AᵀA and column 7 the right-hand side, so that one elimination treats
    // both.
    Quad n[7][8] = {};
    for (const auto& q : pairs) {
        const Quad X = q[0], Y = q[1], Z = q[2];
        const Quad rows[3][7] = {{1, 0, 0, X, 0, -Z, Y}, {0, 1, 0, Y, Z, 0, -X}, {0, 0, 1, Z, -Y, X, 0}};
        // The differences are taken in quad so that no digit of the shift is lost against
        // coordinates of millions of metres. The minus sign on adding l to column 7 turns source -
        // target into target - source, which makes x the parameters themselves.
        const Quad l[3] = {Quad(q[0]) - q[3], Quad(q[1]) - q[4], Quad(q[2]) - q[5]};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 7; ++i) {
                for (int j = 0; j < 7; ++j) n[i][j] += rows[r][i] * rows[r][j];
                n[i][7] -= rows[r][i] * l[r];
            }
    }
    for (int k = 0; k < 7; ++k) {
        // Partial pivoting takes the largest absolute value left in the column. The absolute value
        // is written out with a condition, so the comparison stays in quad.
        int pivot = k;
        for (int i = k + 1; i < 7; ++i)
            if ((n[i][k] < 0 ? -n[i][k] : n[i][k]) > (n[pivot][k] < 0 ? -n[pivot][k] : n[pivot][k])) pivot = i;
        // Only an exact zero counts as singular. Rounding can leave a tiny pivot instead, so a
        // true result does not prove that the points determine the parameters well; the callers
        // have to supply spread-out networks.
        if (n[pivot][k] == 0) return false;
        for (int j = 0; j < 8; ++j) std::swap(n[k][j], n[pivot][j]);
        for (int i = k + 1; i < 7; ++i) {
            const Quad f = n[i][k] / n[k][k];
            for (int j = k; j < 8; ++j) n[i][j] -= f * n[k][j];
        }
    }
    // Back substitution runs from the last unknown upwards, because row k needs all x[j] with j >
    // k.
    for (int k = 6; k >= 0; --k) {
        Quad v = n[k][7];
        for (int j = k + 1; j < 7; ++j) v -= n[k][j] * x[j];
        x[k] = v / n[k][k];
    }
    return true;
}

// count points scattered over a disc of the given span around (lat, lon),
// heights 0-100 m, as WGS-84 geocentric coordinates; deterministic.
std::vector<std::array<double, 3>> Scatter(int count, double spanM, double lat, double lon, unsigned seed) {
    // A linear congruential generator on the function's own copy of seed. The unsigned product
    // wraps modulo 2^32 by definition, and the upper 24 bits divided by 2^24 give a value from 0
    // up to but not including 1, the same on each run.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / double(1u << 24);
    };
    CGeodesy g;
    std::vector<std::array<double, 3>> v;
    for (int i = 0; i < count; ++i) {
        // The square root spreads the points evenly over the area: a quarter of a disc lies within
        // half its radius, and a draw of 0.25 gives just 0.5. The draws happen in the order d, az,
        // h; changing that order changes each network.
        const double d = spanM / 2 * std::sqrt(next()), az = 2 * M_PI * next(), h = 100 * next();
        const double dLat = d * std::cos(az) / 6371000 * 180 / M_PI;
        // Meridians converge, so the same distance needs more degrees of longitude: at latitude 79
        // about 5.2 times as many as on the equator. At a pole the cosine goes to zero, so places
        // must keep away from it.
        const double dLon = d * std::sin(az) / (6371000 * std::cos(lat * M_PI / 180)) * 180 / M_PI;
        std::array<double, 3> p;
        g.BlhToXyz(lat + dLat, lon + dLon, h, p[0], p[1], p[2]);
        v.push_back(p);
    }
    return v;
}

TEST(Solver, SevenParametersOfSmallNetworksAsInQuadPrecision) {
    // The second set has rotations roughly ten times larger, up to 3.1e-5 rad or 6.4 arc seconds.
    const SevenTruth truths[] = {{15.2, -120.7, -48.3, 2.1e-6, -1.4e-6, 3.3e-6, -2.7e-6},
                                 {-95.8, 32.4, 180.6, -2.4e-5, 1.7e-5, -3.1e-5, 8.5e-6}};
    const double spans[] = {20, 100, 500, 2000, 10000, 50000};
    const int counts[] = {3, 4, 6, 12};
    const double places[][2] = {{30, 114}, {-33.9, 151.2}, {0.2, -60}, {61, 25}, {79, 15}};
    double worstExact = 0, worstQuad = 0, worstAngle = 0;
    // Grows by one for each network, so the 2 · 6 · 4 · 5 = 240 networks all differ yet repeat
    // from run to run.
    unsigned seed = 7;
    for (const SevenTruth& t : truths)
        for (double span : spans)
            for (int count : counts)
                for (const auto& place : places) {
                    SCOPED_TRACE(testing::Message() << span << " m, " << count << " pairs at " << place[0] << ", "
                                                    << place[1] << ", rotation " << t.wz);
                    const std::vector<std::array<double, 3>> src = Scatter(count, span, place[0], place[1], seed++);
                    // In the order of the normal equations, with dK before the rotations, unlike
                    // the struct.
                    const Quad truth[7] = {t.dX, t.dY, t.dZ, t.dK, t.wx, t.wy, t.wz};
                    // Exact pairs (the targets the truth gives, rounded once), and the same
                    // with targets moved by up to 5 mm, where the fit leaves residuals.
                    for (bool noisy : {false, true}) {
                        std::vector<std::array<double, 6>> pairs;
                        CGeodesy g;
                        for (const auto& p : src) {
                            Quad q[3];
                            ApplyQuad(truth, p.data(), q);
                            std::array<double, 6> pair = {p[0], p[1], p[2], double(q[0]), double(q[1]), double(q[2])};
                            // Only the targets, entries 3 to 5, are moved. The sine gives a
                            // different but repeatable offset of at most 5 mm for each axis and
                            // point, which no seven parameters can absorb in full.
                            if (noisy)
                                for (int k = 3; k < 6; ++k) pair[k] += 0.005 * std::sin(seed * 7.1 + k * 1.3 + p[0]);
                            pairs.push_back(pair);
                            g.AddSevenParPair(pair[0], pair[1], pair[2], pair[3], pair[4], pair[5]);
                        }
                        ScriptedMessageBoxes boxes;
                        ASSERT_EQ(g.SolveSevenPar(), 1);
                        ASSERT_TRUE(boxes.Boxes().empty());
                        Quad want[7];
                        ASSERT_TRUE(QuadLeastSquares(pairs, want));
                        const CGeodesy::SevenPar& s = g.Seven();
                        const Quad got[7] = {s.dX, s.dY, s.dZ, s.dK, s.wx, s.wy, s.wz};
                        // Scale and rotations only. The shifts are left out because they follow
                        // the angles over the whole earth radius: a permitted difference of 1e-12
                        // rad already moves them by about 6e-6 m, though the points themselves
                        // agree much better.
                        for (int k = 3; k < 7; ++k) {
                            const double d = std::fabs(double(got[k] - want[k]));
                            EXPECT_LE(d, 1e-12) << "parameter " << k;
                            worstAngle = std::max(worstAngle, d);
                        }
                        for (const auto& pair : pairs) {
                            double ours[3] = {pair[0], pair[1], pair[2]};
                            g.ApplySevenPar(ours[0], ours[1], ours[2]);
                            Quad quad[3];
                            ApplyQuad(want, pair.data(), quad);
                            double toQuad = 0, toTarget = 0;
                            for (int k = 0; k < 3; ++k) {
                                // Subtracting in quad keeps the reference from being rounded to
                                // double first; near 6.4e6 m that rounding alone could reach about
                                // 0.5e-9 m.
                                toQuad = std::max(toQuad, std::fabs(double(Quad(ours[k]) - quad[k])));
                                toTarget = std::max(toTarget, std::fabs(ours[k] - pair[3 + k]));
                            }
                            // The quad solution's own transformation, to 0.1 µm.
                            EXPECT_LE(toQuad, 1e-7);
                            worstQuad = std::max(worstQuad, toQuad);
                            // Exact pairs come back to a micrometre.
                            if (!noisy) {
                                EXPECT_LE(toTarget, 1e-6);
                                worstExact = std::max(worstExact, toTarget);
                            }
                        }
                    }
                }
    // The largest deviations go into the test report, so the margin left under the limits can be
    // read even when all checks pass.
    RecordProperty("worst_exact_pair_m", testing::PrintToString(worstExact));
    RecordProperty("worst_from_quad_m", testing::PrintToString(worstQuad));
    RecordProperty("worst_angle_from_quad", testing::PrintToString(worstAngle));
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
    // The first pair is still in the engine, so the shift is the mean of both: (10 + 2) / 2 = 6,
    // (20 + 4) / 2 = 12, (30 + 6) / 2 = 18.
    EXPECT_EQ(g.Seven().dX, 6);
    EXPECT_EQ(g.Seven().dY, 12);
    EXPECT_EQ(g.Seven().dZ, 18);
    EXPECT_EQ(g.Seven().wx, 0);
    EXPECT_EQ(g.Seven().dK, 0);
    CGeodesy empty;
    EXPECT_EQ(empty.SolveSevenPar(), 0);
}

// Points on one line leave the rotation about that line open, and identical points leave every
// rotation and the scale open. The uneven coordinates matter: with them the singularity appears as
// rounding noise rather than as a neat zero pivot, which is harder to recognise.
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
        // Recognisable values that must survive the failed solve.
        g.SetSevenPar(1, 1, 2, 3, 4e-6, 5e-6, 6e-6, 7e-6);
        // The targets are a plain shift of 10, -20, 30, so the pairs contradict nothing; the
        // refusal can come only from the position of the points.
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
    // A known surface is stored first, so the checks at the end can tell that a failed fit left
    // both the coefficients and the centre alone.
    g.SetFitPar(1, 0.5, 0, 0, 0, 0, 0, 100, 200);
    g.AddHeightPair(3312345.6789, 512345.4321, 50.123, 45.1);
    // The points lie at 0, 123.456 and 377.77 steps along the direction (1.1, 0.7), so the slope
    // of a plane across that line is undetermined.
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
        // Shift north, shift east, rotation in radians and scale. At the quarter turn k·cos(theta)
        // is practically zero, so an angle taken from a bare quotient of sine and cosine would
        // fail there.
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
        // The shift refers to the grid's zero point, 3.3e6 m from the data, so 1e-12 rad of
        // rotation already changes it by about 3e-6 m. That is why its limit is so much wider than
        // the one for the angle.
        EXPECT_NEAR(g.Plane().northShift, c.cx, 1e-5);
        EXPECT_NEAR(g.Plane().eastShift, c.cy, 1e-5);
        EXPECT_EQ(g.Plane().originNorth, 0);
        EXPECT_EQ(g.Plane().originEast, 0);
    }
}

TEST(Solver, PlaneFourParameterSpecialCases) {
    CGeodesy same;
    // Source and target are equal, so the solution has to be the identity: scale 1, no rotation,
    // no shift.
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
    // The scale acts on the distance from the origin, which is zero here. Taken about the grid's
    // zero point instead, 1.00001 would add another 0.01 to n and 0.02 to e.
    g.ApplyPlaneFourPar(n, e);
    EXPECT_DOUBLE_EQ(n, 1003.5);
    EXPECT_DOUBLE_EQ(e, 1997.75);
}

TEST(Solver, HeightSurfaceRecovered) {
    const double a[6] = {12.5, 2.1e-4, -3.3e-4, 4e-9, -2e-9, 6e-9};
    const double pts[][2] = {{3300100, 500200}, {3302500, 503100}, {3298000, 499000}, {3304100, 497500},
                             {3301000, 506000}, {3297500, 504200}, {3303300, 501300}};
    // Three and five points are solved as a plane, six and seven with the quadratic terms as well;
    // six is the least that fixes six coefficients.
    for (size_t count : {3u, 5u, 6u, 7u}) {
        SCOPED_TRACE(count);
        const bool full = count >= 6;
        double n0 = 0, e0 = 0;
        for (size_t i = 0; i < count; ++i) {
            // The surface is written about the centroid of the points, which the solver must find
            // as n0 and e0. Offsets then stay at a few kilometres, where raw northings would put
            // squares near 1e13 beside a column of ones.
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
        // The solver fits the first height minus the second, so 60 + zeta against 60 gives it just
        // the surface value.
        for (size_t i = 0; i < count; ++i) g.AddHeightPair(pts[i][0], pts[i][1], 60 + zeta(pts[i][0], pts[i][1]), 60);
        ScriptedMessageBoxes boxes;
        ASSERT_EQ(g.SolveFitParams(), 1);
        EXPECT_NEAR(g.Fit().n0, n0, 1e-6);
        EXPECT_NEAR(g.Fit().e0, e0, 1e-6);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NEAR(g.FitHeightAnomaly(pts[i][0], pts[i][1]), zeta(pts[i][0], pts[i][1]), 1e-5);
        if (!full) {
            // Below six points the quadratic coefficients must be zero, not left over or guessed.
            EXPECT_EQ(g.Fit().a[3], 0);
        }
    }

    CGeodesy one;
    // With fewer than three points only a constant is left, the mean of the differences: 55 - 50 =
    // 5 for one pair, and (5 + 2) / 2 = 3.5 once the second has joined it.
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
