// Kinds 3 and 4 against PROJ's stere and sterea run by cct: north is the
// projection's x and east its y, with the false northing as x offset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "tests/geodesy/PeerRun.h"

namespace {

struct StereoCase {
    const char* name;
    int kind;
    double a, invF, centralMeridian, originLat, scale, falseNorth, falseEast;
};

const StereoCase kCases[] = {
    {"oblique, Netherlands-like", 3, 6377397.155, 299.1528128, 5.38763888888889, 52.15616055555555, 0.9999079, 155000,
     463000},
    {"double stereographic, Netherlands-like", 4, 6377397.155, 299.1528128, 5.38763888888889, 52.15616055555555,
     0.9999079, 155000, 463000},
    {"oblique, southern", 3, 6378137.0, 298.257223563, 147.5, -42.0, 0.99975, 0, 500000},
    {"double stereographic, equatorial", 4, 6378137.0, 298.257223563, 30, 0, 0.99975, 1000, 2000},
    {"polar aspect", 3, 6378137.0, 298.257223563, 0, 90, 0.994, 2000000, 2000000},
};

const double kOffsets[][2] = {{0, 0}, {0.3, -0.5}, {-0.9, 1.2}, {0.05, 0.02}, {-0.4, -1.1}};

TEST(StereoPeer, BothKindsAgreeWithProj) {
    for (const StereoCase& c : kCases) {
        SCOPED_TRACE(c.name);
        char cmd[512];
        std::snprintf(cmd, sizeof cmd,
                      "cct -d 8 +proj=%s +a=%.12g +rf=%.12g +lon_0=%.15g +lat_0=%.15g +k_0=%.12g +x_0=%.12g "
                      "+y_0=%.12g",
                      c.kind == 4 ? "sterea" : "stere", c.a, c.invF, c.centralMeridian, c.originLat, c.scale,
                      c.falseNorth, c.falseEast);
        std::string input;
        for (auto& o : kOffsets) {
            const double lat = std::fmin(89.99, c.originLat + o[0] - (c.originLat == 90 ? 1.5 : 0));
            char line[128];
            std::snprintf(line, sizeof line, "%.15g %.15g 0 0\n", c.centralMeridian + o[1], lat);
            input += line;
        }
        const PeerResult peer = RunPeer(cmd, input);
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), std::size(kOffsets));

        CGeodesy g;
        g.SetEllipsoid(c.a, c.invF);
        g.SetProjection(c.kind, c.falseNorth, c.falseEast, c.centralMeridian, c.scale, c.originLat, 0);
        for (size_t i = 0; i < std::size(kOffsets); ++i) {
            const double lon = c.centralMeridian + kOffsets[i][1];
            const double lat = std::fmin(89.99, c.originLat + kOffsets[i][0] - (c.originLat == 90 ? 1.5 : 0));
            SCOPED_TRACE(testing::Message() << lat << " " << lon);
            const auto want = NumbersOf(peer.lines[i]);
            ASSERT_GE(want.size(), 2u);
            double north, east;
            EXPECT_EQ(g.BlhToGrid(c.kind, lat, lon, north, east), 1);
            EXPECT_NEAR(north, want[0], 1e-6);
            EXPECT_NEAR(east, want[1], 1e-6);

            double b, l;
            EXPECT_EQ(g.GridToBlh(c.kind, north, east, b, l), 1);
            EXPECT_NEAR(b * geo::kRadToDeg, lat, 1e-10);
            EXPECT_NEAR(l * geo::kRadToDeg, lon, 1e-10);
        }
    }
}

TEST(Stereo, KindsDifferAwayFromTheOriginAndMeetAtIt) {
    CGeodesy three, four;
    three.SetEllipsoid(6378245.0, 298.3);
    four.SetEllipsoid(6378245.0, 298.3);
    three.SetProjection(3, 100, 200, 116, 0.99975, 35, 0);
    four.SetProjection(4, 100, 200, 116, 0.99975, 35, 0);
    double n3, e3, n4, e4;
    three.BlhToGrid(3, 35, 116, n3, e3);
    four.BlhToGrid(4, 35, 116, n4, e4);
    EXPECT_NEAR(n3, 100, 1e-6);
    EXPECT_NEAR(e3, 200, 1e-6);
    EXPECT_NEAR(n4, 100, 1e-6);
    EXPECT_NEAR(e4, 200, 1e-6);
    three.BlhToGrid(3, 35.18, 116.1, n3, e3);
    four.BlhToGrid(4, 35.18, 116.1, n4, e4);
    EXPECT_GT(std::hypot(n3 - n4, e3 - e4), 0.01);
}

TEST(Stereo, RefusedParametersGiveNoNumbers) {
    CGeodesy g;
    g.SetEllipsoid(6378137.0, 298.257223563);
    g.SetProjection(3, 0, 0, 10, 0, 40, 0);   // scale 0
    double n, e;
    g.BlhToGrid(3, 40, 10, n, e);
    EXPECT_TRUE(std::isnan(n) && std::isnan(e));
}

}  // namespace

namespace {

TEST(Stereo, PipelineThereAndBackWithADatumShift) {
    for (int kind : {3, 4}) {
        CGeodesy g;
        g.SetEllipsoid(6378245.0, 298.3);
        g.SetProjection(kind, 50000, 80000, 116.4, 0.99975, 39.9, 0);
        g.SetSevenPar(1, -12.5, 115.2, 45.3, 1.2e-6, -2.5e-6, 3.1e-6, 4.2e-6);
        g.SetPlaneFourPar(1, 10, -20, 0.0003, 1.00001, 50000, 80000);
        double n, e, h, b, l, hb;
        g.Wgs84ToLocalGrid(40.1, 116.7, 55, n, e, h);
        g.LocalGridToWgs84(n, e, h, b, l, hb);
        EXPECT_NEAR(b, 40.1, 1e-10) << kind;
        EXPECT_NEAR(l, 116.7, 1e-10) << kind;
        EXPECT_NEAR(hb, 55, 1e-5) << kind;
    }
}

}  // namespace
