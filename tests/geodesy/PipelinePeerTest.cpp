// The WGS-84-to-local-grid pipeline against PROJ's cct: cartesian, the
// seven-parameter step written as PROJ's affine step with our matrix
// (rotations are not scaled here, unlike PROJ's Helmert), inverse cartesian
// on the local ellipsoid, tmerc, and the plane four parameters as a 2D affine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "tests/geodesy/PeerRun.h"

namespace {

// Shifts are in metres, rotations in radians, and dK is the scale's difference from 1, so 4.2e-6
// means a factor of 1.0000042.
struct Seven {
    double dX, dY, dZ, wx, wy, wz, dK;
};
const Seven kSeven = {-12.5, 115.2, 45.3, 1.2e-6, -2.5e-6, 3.1e-6, 4.2e-6};

std::string AffineOfSeven(const Seven& s) {
    return CctSevenParStep(s.dX, s.dY, s.dZ, s.wx, s.wy, s.wz, s.dK);
}

// The members named with x are north and those with y east: cx, cy are the shift, x0, y0 the
// origin of the rotation. theta is in radians, and the order is that of both CctPlaneStep and
// SetPlaneFourPar.
struct Plane {
    double cx, cy, theta, k, x0, y0;
};

std::string AffineOfPlane(const Plane& p) { return CctPlaneStep(p.cx, p.cy, p.theta, p.k, p.x0, p.y0); }

// Degrees and metres, latitude first; the input for cct is written with the longitude first.
struct Point {
    double b, l, h;
};

TEST(PipelinePeer, SevenParameterStepMatchesAffineAndCoordinateFrameHelmert) {
    CGeodesy g;
    g.SetSevenPar(1, kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, kSeven.dK);
    // The point on the X axis can be followed by hand: y becomes dY - wz·X = 115.2 - 19.77 = 95.43
    // and z becomes dZ + wy·X = 45.3 - 15.95 = 29.35, so a swapped rotation sign shows as tens of
    // metres.
    const double xyz[][3] = {{-2253453.1, 5073291.7, 3170373.4}, {6378137, 0, 0}, {-4e6, -3e6, -3.5e6}};
    std::string input;
    // std::to_string writes six decimals, enough for these inputs to pass unchanged. The trailing
    // 0 is the time coordinate of cct's four-column input.
    for (auto& p : xyz) input += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " 0\n";

    const PeerResult affine = RunPeer("cct -d 6 +proj=pipeline " + AffineOfSeven(kSeven), input);
    ASSERT_TRUE(affine.ok) << affine.error;
    // Without a scale difference both conventions meet: this pins the rotation signs.
    char helmert[256];
    // PROJ's Helmert takes its rotations in arc seconds, while the engine and the affine step take
    // radians.
    std::snprintf(helmert, sizeof helmert,
                  "cct -d 6 +proj=helmert +convention=coordinate_frame +x=%.17g +y=%.17g +z=%.17g +rx=%.17g "
                  "+ry=%.17g +rz=%.17g +s=0",
                  kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx * geo::kArcSecPerRad, kSeven.wy * geo::kArcSecPerRad,
                  kSeven.wz * geo::kArcSecPerRad);
    const PeerResult cf = RunPeer(helmert, input);
    ASSERT_TRUE(cf.ok) << cf.error;
    ASSERT_EQ(affine.lines.size(), std::size(xyz));
    ASSERT_EQ(cf.lines.size(), std::size(xyz));

    // A second engine with dK = 0 is needed for the Helmert comparison. PROJ scales the rotation
    // terms too, and with dK = 4.2e-6 that alone gives 4.2e-6 · 3.1e-6 · 6.4e6 m, about 0.08 mm,
    // far above the tolerance of 2e-6 m.
    CGeodesy noScale;
    noScale.SetSevenPar(1, kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, 0);
    for (size_t i = 0; i < std::size(xyz); ++i) {
        double x = xyz[i][0], y = xyz[i][1], z = xyz[i][2];
        g.ApplySevenPar(x, y, z);
        const auto want = NumbersOf(affine.lines[i]);
        // The peer prints six decimals, so its own rounding already takes up to 0.5e-6 m of this
        // tolerance.
        EXPECT_NEAR(x, want.at(0), 2e-6);
        EXPECT_NEAR(y, want.at(1), 2e-6);
        EXPECT_NEAR(z, want.at(2), 2e-6);

        // ApplySevenPar changes its arguments in place, so the source point has to be loaded
        // again.
        x = xyz[i][0], y = xyz[i][1], z = xyz[i][2];
        noScale.ApplySevenPar(x, y, z);
        const auto wantCf = NumbersOf(cf.lines[i]);
        EXPECT_NEAR(x, wantCf.at(0), 2e-6);
        EXPECT_NEAR(y, wantCf.at(1), 2e-6);
        EXPECT_NEAR(z, wantCf.at(2), 2e-6);
    }
}

struct PipelineCase {
    const char* name;
    double a, invF, centralMeridian, scale, falseNorth, falseEast, originLat;
    // These two flags steer both sides: they decide which steps enter the cct pipeline and which
    // blocks the engine applies, so the two cannot drift apart.
    bool seven;
    bool plane;
    Plane planePar;
    Point points[5];
};

const PipelineCase kCases[] = {
    {"Beijing-54 GK 117E, seven and plane", 6378245.0, 298.3, 117, 1.0, 0, 500000, 0, true, true,
     {12.3, -7.8, 0.0002, 1.000015, 3300000, 500000},
     {{30.1, 117.2, 45}, {31.5, 114.5, 20.3}, {28.7, 119.9, 3}, {35.2, 112.3, 1500}, {30, 122.5, 0}}},
    {"Xian-80 TM origin 22N, seven only", 6378140.0, 298.257, 113.5, 1.0, -50000, 38500000, 22, true, false,
     {},
     {{22.5, 113.2, 10}, {23.9, 115.1, 80}, {21.1, 111.0, -5}, {22.0, 113.5, 0}, {24.0, 118.0, 300}}},
    {"WGS-84 UTM south, plane only", 6378137.0, 298.257223563, -57, 0.9996, 10000000, 500000, 0, false, true,
     {-3.5, 2.25, -0.0013, 0.99998, 6200000, 420000},
     {{-34.6, -58.4, 25}, {-33.0, -55.5, 40}, {-36.2, -60.1, 5}, {-31.9, -57.0, 100}, {-38.0, -51.5, 10}}},
};

TEST(PipelinePeer, Wgs84ToLocalGridAgreesWithCct) {
    for (const PipelineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        char head[512];
        // The order of the steps matters: the datum shift works on geocentric coordinates, so it
        // stands between the cartesian step on WGS-84 and the inverse one on the local ellipsoid.
        std::string pipeline = "cct -d 6 +proj=pipeline +step +proj=cart +ellps=WGS84 ";
        if (c.seven) pipeline += AffineOfSeven(kSeven);
        std::snprintf(head, sizeof head,
                      " +step +inv +proj=cart +a=%.12g +rf=%.12g +step +proj=tmerc +a=%.12g +rf=%.12g +lon_0=%.12g "
                      "+lat_0=%.12g +k=%.12g +x_0=%.12g +y_0=%.12g ",
                      c.a, c.invF, c.a, c.invF, c.centralMeridian, c.originLat, c.scale, c.falseEast, c.falseNorth);
        pipeline += head;
        // The plane step comes last because it works on projected metres, false origin included.
        if (c.plane) pipeline += AffineOfPlane(c.planePar);
        std::string input;
        for (const Point& p : c.points) input += std::to_string(p.l) + " " + std::to_string(p.b) + " " + std::to_string(p.h) + " 0\n";
        const PeerResult peer = RunPeer(pipeline, input);
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), std::size(c.points));

        CGeodesy g;
        g.SetEllipsoid(c.a, c.invF);
        // Gauss-Kruger measures from the equator; an origin latitude is the transverse Mercator's.
        g.SetProjection(c.originLat != 0 ? 2 : 0, c.falseNorth, c.falseEast, c.centralMeridian, c.scale, c.originLat, 0);
        // The parameters are handed over even when the flag is off; the case without them then
        // also checks that a cleared flag keeps them out of the grid.
        g.SetSevenPar(c.seven, kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, kSeven.dK);
        g.SetPlaneFourPar(c.plane, c.planePar.cx, c.planePar.cy, c.planePar.theta, c.planePar.k, c.planePar.x0,
                          c.planePar.y0);
        for (size_t i = 0; i < std::size(c.points); ++i) {
            const Point& p = c.points[i];
            SCOPED_TRACE(testing::Message() << p.b << " " << p.l);
            const auto want = NumbersOf(peer.lines[i]);
            ASSERT_GE(want.size(), 3u);
            // Points up to 3 degrees from the central meridian must agree to 0.05 mm, those beyond
            // to 1 mm: 117.2 against 117 takes the first, 122.5 the second.
            const double tol = std::fabs(p.l - c.centralMeridian) <= 3 ? 0.05e-3 : 1e-3;
            double north, east, h;
            g.Wgs84ToLocalGrid(p.b, p.l, p.h, north, east, h);
            // The peer's columns are east, north, height, the reverse of the engine's order for
            // the first two.
            EXPECT_NEAR(east, want[0], tol);
            EXPECT_NEAR(north, want[1], tol);
            EXPECT_NEAR(h, want[2], 1e-4);

            // And back: the grid returns to the WGS-84 point.
            double b, l, hb;
            // The way back starts from the engine's own grid values, so this part checks that the
            // two directions undo each other, not the peer.
            g.LocalGridToWgs84(north, east, h, b, l, hb);
            // The difference in degrees is turned into metres on the ground so that the grid
            // tolerance serves here too; 0.05 mm is about 4.5e-10 degrees of latitude. A degree of
            // longitude shrinks with the cosine of the latitude, hence the extra factor on the
            // next line.
            EXPECT_NEAR((b - p.b) * geo::kDegToRad * 6.378e6, 0, tol);
            EXPECT_NEAR((l - p.l) * geo::kDegToRad * 6.378e6 * std::cos(p.b * geo::kDegToRad), 0, tol);
            EXPECT_NEAR(hb, p.h, 1e-4);
        }
    }
}

// With seven parameters the transverse Mercator kinds go to the grid without
// passing the local latitude and longitude through degrees; the grid and the
// height are those of the way through them, to a few nanometres, near and far
// from the central meridian, with and without a projection height.
TEST(Pipeline, SevenParametersToTheGridAsThroughTheLocalGeodetic) {
    for (int kind : {0, 1, 2})
        for (double projHeight : {0.0, 400.0}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " H " << projHeight);
            CGeodesy g;
            g.SetEllipsoid(6378245.0, 298.3);
            // Each kind gets the setting that sets it apart: kind 1 a scale of 0.9996, kind 2 an
            // origin latitude of 30; kind 0 keeps scale 1 and origin 0.
            g.SetProjection(kind, 120, 500000, 117, kind == 1 ? 0.9996 : 1, kind == 2 ? 30 : 0, projHeight);
            g.SetSevenPar(1, kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, kSeven.dK);
            for (double lat : {-75.0, -20.5, 0.0, 31.25, 52.0, 88.0})
                for (double dl : {0.0, 0.3, -2.9, 5.5, -12.0})
                    for (double h : {-30.0, 250.0, 8000.0}) {
                        double north, east, lh, b, l, viaH, viaN, viaE;
                        g.Wgs84ToLocalGrid(lat, 117 + dl, h, north, east, lh);
                        g.Wgs84ToLocalBlh(lat, 117 + dl, h, b, l, viaH);
                        // The second way: the local latitude and longitude go straight from
                        // Wgs84ToLocalBlh into the projection, both in degrees. At 88 degrees the
                        // northing is about 9.8e6 m, where neighbouring doubles are 1.9e-9 m
                        // apart, so the limit of 5e-9 m leaves less than three steps of rounding.
                        g.GaussForward(b, l, viaN, viaE);
                        EXPECT_NEAR(north, viaN, 5e-9) << lat << " " << dl << " " << h;
                        EXPECT_NEAR(east, viaE, 5e-9) << lat << " " << dl << " " << h;
                        EXPECT_NEAR(lh, viaH, 5e-9) << lat << " " << dl << " " << h;
                    }
        }
}

TEST(Pipeline, SevenParameterFlagSelectsTheDatumShift) {
    CGeodesy g;
    g.SetEllipsoid(6378245.0, 298.3);
    g.SetProjection(0, 0, 500000, 117, 1, 0, 0);
    // The flag is 0 but the parameters are far from zero, so using them by mistake would move the
    // grid by many metres.
    g.SetSevenPar(0, kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, kSeven.dK);
    double north, east, h, plainN, plainE;
    g.Wgs84ToLocalGrid(30, 117.5, 10, north, east, h);
    g.GaussForward(30, 117.5, plainN, plainE);
    // Exact equality is meant: with the flag off the grid must be the plain projection of the
    // input, and the height must come through untouched.
    EXPECT_EQ(north, plainN);
    EXPECT_EQ(east, plainE);
    EXPECT_EQ(h, 10);
    // The geodetic step applies the stored parameters whatever the flag.
    double b, l, lh;
    g.Wgs84ToLocalBlh(30, 117.5, 10, b, l, lh);
    // The limits only have to prove that a shift took place: more than a metre in height, and more
    // than 1e-6 degrees, about 0.1 m, in position.
    EXPECT_GT(std::fabs(lh - 10), 1.0);
    EXPECT_GT(std::fabs(b - 30) + std::fabs(l - 117.5), 1e-6);
    // And the local ellipsoid is back afterwards.
    EXPECT_EQ(g.SemiMajorAxis(), 6378245.0);
    EXPECT_EQ(g.InverseFlattening(), 298.3);
}

}  // namespace
