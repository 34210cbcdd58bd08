// Kinds 3 and 4 against PROJ's stere and sterea run by cct: north is the
// projection's x and east its y, with the false northing as x offset. Our
// engine computes them itself; PROJ is only the peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geodesy/ConformalLatitude.h"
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
    {"south polar aspect", 3, 6378137.0, 298.257223563, 45, -90, 0.994, 2000000, 2000000},
    {"double stereographic, Krassovsky", 4, 6378245.0, 298.3, 116.4, 39.9, 0.99975, 50000, 80000},
    // Flatter than any earth ellipsoid: the conformal latitude's series give way to the functions.
    {"oblique, flattening 1/150", 3, 6378137.0, 150, 20, 45, 1, 0, 0},
    {"polar aspect, flattening 1/150", 3, 6378137.0, 150, 0, 90, 0.994, 2000000, 2000000},
};

// Point by point over a grid around the origin, both kinds in every aspect:
// our forward gives PROJ's grid, and our inverse of PROJ's grid gives back the
// point PROJ projected (and what PROJ's own inverse gives, within the
// tolerance at which PROJ stops its iteration).
TEST(StereoPeer, BothKindsAgreeWithProjPointByPoint) {
    for (const StereoCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool polar = std::fabs(c.originLat) == 90;
        std::vector<std::pair<double, double>> points;  // latitude, longitude in degrees
        for (int i = -4; i <= 4; ++i) {
            const double lat = polar ? std::copysign(87.5 + i * 0.5, c.originLat) : c.originLat + i * 0.3;
            for (int j = -4; j <= 4; ++j) points.push_back({lat, c.centralMeridian + j * 0.4});
            // Past 0.1 rad from the central meridian the longitude's sine and cosine are no longer series.
            for (double far : {-6.5, 6.5}) points.push_back({lat, c.centralMeridian + far});
        }
        // PROJ is given the radians our engine makes of the degrees.
        char def[512];
        std::snprintf(def, sizeof def,
                      "+proj=%s +a=%.17g +b=%.17g +lon_0=%.17gr +lat_0=%.17gr +k_0=%.17g +x_0=%.17g +y_0=%.17g%s",
                      c.kind == 4 ? "sterea" : "stere", c.a, c.a * (c.invF - 1) / c.invF,
                      c.centralMeridian * geo::kDegToRad, c.originLat * geo::kDegToRad, c.scale, c.falseNorth,
                      c.falseEast, polar ? (c.originLat > 0 ? " +lat_ts=90" : " +lat_ts=-90") : "");
        // cct reads and writes true degrees.
        const double toTrueDegrees = geo::kDegToRad * 180 / M_PI;
        std::string input;
        for (const auto& [lat, lon] : points) {
            char line[128];
            std::snprintf(line, sizeof line, "%.17g %.17g 0 0\n", lon * toTrueDegrees, lat * toTrueDegrees);
            input += line;
        }
        const PeerResult forward = RunPeer(std::string("cct -d 9 ") + def, input);
        ASSERT_TRUE(forward.ok) << forward.error;
        ASSERT_EQ(forward.lines.size(), points.size());
        std::string grid;
        for (const std::string& l : forward.lines) grid += l + "\n";
        const PeerResult inverse = RunPeer(std::string("cct -d 14 -I ") + def, grid);
        ASSERT_TRUE(inverse.ok) << inverse.error;
        ASSERT_EQ(inverse.lines.size(), points.size());

        CGeodesy g;
        g.SetEllipsoid(c.a, c.invF);
        g.SetProjection(c.kind, c.falseNorth, c.falseEast, c.centralMeridian, c.scale, c.originLat, 0);
        for (size_t i = 0; i < points.size(); ++i) {
            const auto [lat, lon] = points[i];
            SCOPED_TRACE(testing::Message() << lat << " " << lon);
            const auto want = NumbersOf(forward.lines[i]);
            const auto back = NumbersOf(inverse.lines[i]);
            ASSERT_GE(want.size(), 2u);
            ASSERT_GE(back.size(), 2u);
            double north, east;
            ASSERT_EQ(g.BlhToGrid(c.kind, lat, lon, north, east), 1);
            EXPECT_NEAR(north, want[0], 1e-6);
            EXPECT_NEAR(east, want[1], 1e-6);

            double b, l;
            ASSERT_EQ(g.GridToBlh(c.kind, want[0], want[1], b, l), 1);
            const double onGround = c.a * std::cos(lat * geo::kDegToRad);
            EXPECT_NEAR((b - lat * geo::kDegToRad) * c.a, 0, 1e-6);
            EXPECT_NEAR((l - lon * geo::kDegToRad) * onGround, 0, 1e-6);
            // PROJ's inverse stops its iteration earlier on the flat ellipsoid.
            const double projInverse = c.invF < 200 ? 5e-5 : 1e-5;
            EXPECT_NEAR((b - back[1] * M_PI / 180) * c.a, 0, projInverse);
            EXPECT_NEAR((l - back[0] * M_PI / 180) * onGround, 0, projInverse);
        }
    }
}

// The conformal latitude is turned back into the geodetic one by a series for
// the earth's ellipsoids and by iterating for flatter ones: both to the last
// digits, checked against the conformal latitude computed forward.
TEST(Stereo, ConformalLatitudeComesBackToTheGeodetic) {
    for (double invF : {298.257223563, 298.3, 299.1528128, 150.0, 40.0, 3.0}) {
        SCOPED_TRACE(invF);
        const geo::ConformalToGeodetic back(invF);
        const long double f = 1.0L / invF, e = std::sqrt(f * (2 - f));
        // Up to 87°: nearer the pole the long double reference itself loses digits.
        for (int deg = -87; deg <= 87; deg += 3) {
            const long double phi = (deg + 0.123L) * M_PI / 180;
            const long double s = std::sin(phi);
            const long double psi = std::atanh(s) - e * std::atanh(e * s);
            const long double sinChi = std::tanh(psi), cosChi = 1 / std::cosh(psi);
            EXPECT_NEAR(back.Geodetic(static_cast<double>(sinChi), static_cast<double>(cosChi)), static_cast<double>(phi),
                        invF > 100 ? 2e-15 : 5e-15)
                << deg;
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

namespace {

// Both stereographic kinds with origins at, near and far from the poles, for
// points from 0.1 m to 2000 km from the origin: against the two forms
// evaluated with 60 digits (tests/data/geodesy/stereo_reference.py, mpmath)
// everywhere, and against PROJ where PROJ's own forms keep their digits
// (origins at 60 and 0 degrees, and the polar aspect of kind 3).
struct PolarCase {
    int kind;
    double originLat;
};

struct PlacedPoint {
    double lat, lon, distance;  // degrees; metres from the origin
};

// Points at the distances and azimuths from the origin, placed on a sphere
// of 6371 km (where they land matters, not their exact distance).
std::vector<PlacedPoint> AroundOrigin(double lat0, double lon0) {
    std::vector<PlacedPoint> v;
    const double d2r = M_PI / 180;
    for (double distance : {0.1, 1.1, 10.0, 100.0, 1e3, 1e4, 1e5, 5e5, 2e6})
        for (double az : {0.0, 45.0, 135.0, 200.0, 290.0}) {
            const double delta = distance / 6371000, a = az * d2r, p0 = lat0 * d2r;
            const double s = std::sin(p0) * std::cos(delta) + std::cos(p0) * std::sin(delta) * std::cos(a);
            const double lat = std::asin(std::fmin(1.0, std::fmax(-1.0, s)));
            const double dlon =
                std::atan2(std::sin(a) * std::sin(delta) * std::cos(p0), std::cos(delta) - std::sin(p0) * s);
            v.push_back({lat / d2r, lon0 + dlon / d2r, distance});
        }
    return v;
}

constexpr double kPolarA = 6378137.0, kPolarInvF = 298.257223563, kPolarK0 = 0.9999, kPolarLon0 = 30;

CGeodesy PolarEngine(const PolarCase& c) {
    CGeodesy g;
    g.SetEllipsoid(kPolarA, kPolarInvF);
    g.SetProjection(c.kind, 0, 0, kPolarLon0, kPolarK0, c.originLat, 0);
    return g;
}

TEST(StereoPolar, BothKindsKeepTheirDigitsAtAndNearThePoles) {
    const double origins[] = {90, 89.999, 89.99, 89.9, 60, 0, -89.99, -90};
    std::vector<PolarCase> cases;
    for (int kind : {3, 4})
        for (double o : origins) cases.push_back({kind, o});
    std::string input;
    std::vector<std::vector<PlacedPoint>> points;
    for (const PolarCase& c : cases) {
        points.push_back(AroundOrigin(c.originLat, kPolarLon0));
        for (const PlacedPoint& p : points.back()) {
            char line[320];
            std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g %.17g 0 0 %.17g %.17g\n", c.kind, kPolarA,
                          kPolarInvF, kPolarLon0 * geo::kDegToRad, c.originLat * geo::kDegToRad, kPolarK0,
                          p.lat * geo::kDegToRad, p.lon * geo::kDegToRad);
            input += line;
        }
    }
    const PeerResult exact = RunPeer("/usr/bin/python3 " PELAGOR_TEST_DATA "/geodesy/stereo_reference.py", input);
    ASSERT_TRUE(exact.ok) << exact.error;
    size_t row = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const PolarCase& c = cases[i];
        const CGeodesy g = PolarEngine(c);
        double worstForward = 0, worstInverse = 0;
        for (const PlacedPoint& p : points[i]) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " origin " << c.originLat << ", point " << p.lat
                                            << " " << p.lon << " at " << p.distance << " m");
            ASSERT_LT(row, exact.lines.size());
            const std::vector<double> want = NumbersOf(exact.lines[row++]);
            ASSERT_EQ(want.size(), 2u);
            double north, east;
            ASSERT_EQ(g.BlhToGrid(c.kind, p.lat, p.lon, north, east), 1);
            const double forward = std::hypot(north - want[0], east - want[1]);
            // The rounding of grid values of 2000 km is 0.5 nm; the tolerance is
            // some hundred of those, and a micrometre is a thousand times more.
            EXPECT_LE(forward, 1e-7);
            worstForward = std::max(worstForward, forward);
            double b, l;
            ASSERT_EQ(g.GridToBlh(c.kind, want[0], want[1], b, l), 1);
            const double dl = std::remainder(l - p.lon * geo::kDegToRad, 2 * M_PI);
            const double inverse =
                kPolarA * std::hypot(b - p.lat * geo::kDegToRad, dl * std::cos(p.lat * geo::kDegToRad));
            // On the meridian opposite the central one (reached across a polar
            // origin) the double stereographic's longitude, scaled by c on its
            // sphere, meets itself with a sliver of 2 pi (c - 1) rad: both edges
            // are the point, some 1e-13 rad apart.
            const bool seam = std::fabs(std::fabs(std::remainder(p.lon - kPolarLon0, 360.0)) - 180) < 1e-9;
            EXPECT_LE(inverse, seam ? 1e-6 : 1e-7);
            if (!seam) worstInverse = std::max(worstInverse, inverse);
        }
        RecordProperty(testing::PrintToString(c.kind) + "_" + testing::PrintToString(c.originLat),
                       testing::PrintToString(worstForward) + " " + testing::PrintToString(worstInverse));
    }
}

// Where PROJ's forms are well conditioned it is a second, independent peer.
TEST(StereoPolar, AgreesWithProjWhereItsFormsHoldTheirDigits) {
    const PolarCase cases[] = {{3, 60}, {3, 0}, {4, 60}, {4, 0}, {3, 90}, {3, -90}};
    for (const PolarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " origin " << c.originLat);
        const bool polar = std::fabs(c.originLat) == 90;
        char def[512];
        std::snprintf(def, sizeof def, "+proj=%s +a=%.17g +rf=%.17g +lon_0=%.17gr +lat_0=%.17gr +k_0=%.17g%s",
                      c.kind == 4 ? "sterea" : "stere", kPolarA, kPolarInvF, kPolarLon0 * geo::kDegToRad,
                      c.originLat * geo::kDegToRad, kPolarK0, polar ? (c.originLat > 0 ? " +lat_ts=90" : " +lat_ts=-90") : "");
        const std::vector<PlacedPoint> points = AroundOrigin(c.originLat, kPolarLon0);
        std::string input;
        const double toTrueDegrees = geo::kDegToRad * 180 / M_PI;
        for (const PlacedPoint& p : points) {
            char line[128];
            std::snprintf(line, sizeof line, "%.17g %.17g 0 0\n", p.lon * toTrueDegrees, p.lat * toTrueDegrees);
            input += line;
        }
        const PeerResult proj = RunPeer(std::string("cct -d 9 ") + def, input);
        ASSERT_TRUE(proj.ok) << proj.error;
        ASSERT_EQ(proj.lines.size(), points.size());
        const CGeodesy g = PolarEngine(c);
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << points[i].distance << " m");
            const std::vector<double> want = NumbersOf(proj.lines[i]);
            ASSERT_GE(want.size(), 2u);
            double north, east;
            ASSERT_EQ(g.BlhToGrid(c.kind, points[i].lat, points[i].lon, north, east), 1);
            EXPECT_NEAR(north, want[0], 2e-6);
            EXPECT_NEAR(east, want[1], 2e-6);
        }
    }
}

// The double stereographic with its origin at the north pole, the case of the
// report: PROJ's sterea gives N 55,848.35, E -96,732.18 at 89 N, 30 E.
TEST(StereoPolar, DoubleStereographicFromTheNorthPole) {
    CGeodesy g;
    g.SetEllipsoid(6378137.0, 298.257223563);
    g.SetProjection(4, 0, 0, 0, 1, 90, 0);
    double north, east, b, l;
    ASSERT_EQ(g.BlhToGrid(4, 89, 30, north, east), 1);
    EXPECT_NEAR(north, 55848.35, 0.01);
    EXPECT_NEAR(east, -96732.18, 0.01);
    ASSERT_EQ(g.GridToBlh(4, north, east, b, l), 1);
    EXPECT_NEAR(b * geo::kRadToDeg, 89, 1e-12);
    EXPECT_NEAR(l * geo::kRadToDeg, 30, 1e-12);
}

}  // namespace
