// Geodetic <-> geocentric against GeographicLib's CartConvert, and the
// geocentric-to-geodetic iteration on the points where it used to hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "tests/geodesy/PeerRun.h"

namespace {

struct Ellipsoid {
    const char* name;
    double a, invF;
};
const Ellipsoid kEllipsoids[] = {
    {"WGS-84", 6378137.0, 298.257223563},
    {"Krassovsky", 6378245.0, 298.3},
    {"International 1975", 6378140.0, 298.257},
};

// Latitude and longitude in degrees, height in metres: the units and order that both BlhToXyz and
// the peer's input line take.
struct Blh {
    double b, l, h;
};
const Blh kPoints[] = {
    {30, 114, 50},     {-33.86, 151.21, 12.5}, {0.5, -179.9, 8848}, {-0.25, 0, -30},
    {60.2, 24.9, 100}, {89.5, 45, 2000},       {-89.9, -120, 0},    {45, 90, 10000},
    // A satellite's height, and two depths: one the closed formula serves, one
    // nearer the centre than half the axis, where the iteration does.
    {35, 120, 20200000}, {-20, 10, -1000000},  {10, -60, -4000000},
};

TEST(GeocentricPeer, BothDirectionsAgreeWithCartConvert) {
    for (const Ellipsoid& e : kEllipsoids) {
        SCOPED_TRACE(e.name);
        std::string input;
        char line[128];
        for (const Blh& p : kPoints) {
            // Fifteen significant digits reproduce the decimal literals of the table, so the peer
            // and the engine start from the same numbers.
            std::snprintf(line, sizeof line, "%.15g %.15g %.15g\n", p.b, p.l, p.h);
            input += line;
        }
        char cmd[160];
        std::snprintf(cmd, sizeof cmd, "CartConvert -e %.12g 1/%.12g -p 9", e.a, e.invF);
        const PeerResult peer = RunPeer(cmd, input);
        ASSERT_TRUE(peer.ok) << peer.error;
        // The loop below reads the peer's line i as the answer for point i, so a count that
        // differs must stop the test here.
        ASSERT_EQ(peer.lines.size(), std::size(kPoints));

        CGeodesy g;
        g.SetEllipsoid(e.a, e.invF);
        for (size_t i = 0; i < std::size(kPoints); ++i) {
            const Blh& p = kPoints[i];
            SCOPED_TRACE(testing::Message() << p.b << " " << p.l << " " << p.h);
            const std::vector<double> want = NumbersOf(peer.lines[i]);
            ASSERT_EQ(want.size(), 3u);
            // Our degrees go through the engine's own truncated π; the
            // peer's through the true one: 1e-14 relative, far below 1e-6 m
            // on the earth, and growing with the distance from the centre.
            const double tol = 1e-6 * std::max(1.0, (e.a + p.h) / e.a);
            double x, y, z;
            g.BlhToXyz(p.b, p.l, p.h, x, y, z);
            EXPECT_NEAR(x, want[0], tol);
            EXPECT_NEAR(y, want[1], tol);
            EXPECT_NEAR(z, want[2], tol);

            double b, l, h;
            // The inverse starts from the peer's coordinates, not from x, y, z above, so an error
            // of the forward direction cannot cancel itself out. BlhToXyz takes degrees but
            // XyzToBlh returns radians, hence the conversions below; 1e-10 degrees is about 0.01
            // mm on the ground.
            g.XyzToBlh(want[0], want[1], want[2], b, l, h);
            EXPECT_NEAR(b * 180 / M_PI, p.b, 1e-10);
            EXPECT_NEAR(l * 180 / M_PI, p.l, 1e-10);
            EXPECT_NEAR(h, p.h, 1e-5);
        }
    }
}

TEST(Geocentric, RoundTripAtThirtyDegrees) {
    CGeodesy g;
    g.SetEllipsoid(6378245.0, 298.3);
    double x, y, z, b, l, h;
    g.BlhToXyz(30, 114, 50, x, y, z);
    g.XyzToBlh(x, y, z, b, l, h);
    EXPECT_NEAR(b, 30 * geo::kDegToRad, 1e-11);
    EXPECT_NEAR(l, 114 * geo::kDegToRad, 1e-11);
    EXPECT_NEAR(h, 50, 1e-5);
}

// An iteration that does not end would show as a test that never finishes. The expected angles are
// in radians; 6378237 is the WGS-84 semi-major axis plus 100 m, and 6356752.314245179 is its
// semi-minor axis, so the pole lies at height 0.
TEST(Geocentric, DegeneratePointsEndAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double a, invF, x, y, z;
        // When false, the b, l and h of the case are only fillers: the check asks for a result
        // that is not finite.
        bool finite;
        double b, l, h;
    } cases[] = {
        {"equator on WGS-84", 6378137.0, 298.257223563, 6378137.0, 0, 0, true, 0, 0, 0},
        {"equator at 90E, 100 m up", 6378137.0, 298.257223563, 0, 6378237.0, 0, true, 0, M_PI / 2, 100},
        {"north pole", 6378137.0, 298.257223563, 0, 0, 6356752.314245179, true, M_PI / 2, 0, 0},
        {"geocentre", 6378137.0, 298.257223563, 0, 0, 0, false, 0, 0, 0},
        {"NaN input", 6378137.0, 298.257223563, nan, 1, 2, false, 0, 0, 0},
        {"NaN ellipsoid", nan, 298.257223563, 4e6, 3e6, 3e6, false, 0, 0, 0},
        {"zero inverse flattening", 6378137.0, 0, 4e6, 3e6, 3e6, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeodesy g;
        g.SetEllipsoid(c.a, c.invF);
        // The outputs start as finite numbers, so a call that returned without writing them would
        // fail the non-finite cases.
        double b = 1, l = 1, h = 1;
        g.XyzToBlh(c.x, c.y, c.z, b, l, h);
        if (c.finite) {
            EXPECT_NEAR(b, c.b, 1e-12);
            EXPECT_NEAR(l, c.l, 1e-12);
            EXPECT_NEAR(h, c.h, 1e-6);
        } else {
            // One of latitude and height being NaN or infinite is enough; the longitude is left
            // out of the condition.
            EXPECT_FALSE(std::isfinite(b) && std::isfinite(h)) << b << " " << h;
        }
    }
}

}  // namespace
