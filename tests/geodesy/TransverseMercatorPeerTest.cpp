// The transverse Mercator kinds against GeographicLib's exact transverse
// Mercator, forward and inverse, near and far from the central meridian, to a
// micrometre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "geodesy/KruegerSeries.h"
#include "tests/geodesy/PeerRun.h"

namespace {

struct TmSystem {
    const char* name;
    int kind;
    double a, invF, centralMeridian, scale, falseNorth, falseEast, originLat;
};

const TmSystem kSystems[] = {
    {"Gauss-Kruger Krassovsky 117E", 0, 6378245.0, 298.3, 117, 1.0, 0, 500000, 0},
    {"UTM WGS-84 zone 50", 1, 6378137.0, 298.257223563, 117, 0.9996, 0, 500000, 0},
    {"UTM WGS-84 south, false northing", 1, 6378137.0, 298.257223563, -63, 0.9996, 10000000, 500000, 0},
    {"TM CGCS2000 origin 30N", 2, 6378137.0, 298.257222101, 114, 1.0, 1000, 38500000, 30},
    {"TM GRS80 origin 45S", 2, 6378137.0, 298.257222101, 147, 0.9999, 0, 200000, -45},
};

const double kLatitudes[] = {-60, -33.5, -5, 0, 12.25, 30, 47.75, 66};
const double kLonOffsets[] = {0, 0.75, -1.5, 2.999, -4.2, 5.999};

// Grid error allowed: a micrometre, near and far from the central meridian
// (both ways are Krüger's series, exact to nanometres out to thousands of km).
constexpr double kTolerance = 1e-6;

std::string PeerCommand(const TmSystem& s) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l %.12g -k %.12g -e %.12g 1/%.12g -p 10",
                  s.centralMeridian, s.scale, s.a, s.invF);
    return cmd;
}

CGeodesy EngineFor(const TmSystem& s) {
    CGeodesy g;
    g.SetEllipsoid(s.a, s.invF);
    g.SetProjection(s.kind, s.falseNorth, s.falseEast, s.centralMeridian, s.scale, s.originLat, 0);
    return g;
}

TEST(TransverseMercatorPeer, ForwardAndInverseAgreeWithExactTransverseMercator) {
    for (const TmSystem& s : kSystems) {
        SCOPED_TRACE(s.name);
        std::string input;
        char line[128];
        // The first line is the origin, whose peer northing is the arc the
        // false origin removes.
        std::snprintf(line, sizeof line, "%.15g %.15g\n", s.originLat, s.centralMeridian);
        input += line;
        for (double lat : kLatitudes)
            for (double dl : kLonOffsets) {
                std::snprintf(line, sizeof line, "%.15g %.15g\n", lat, s.centralMeridian + dl);
                input += line;
            }
        const PeerResult peer = RunPeer(PeerCommand(s), input);
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), 1 + std::size(kLatitudes) * std::size(kLonOffsets));
        const double originNorth = NumbersOf(peer.lines[0]).at(1);

        const CGeodesy g = EngineFor(s);
        size_t row = 1;
        for (double lat : kLatitudes)
            for (double dl : kLonOffsets) {
                const std::vector<double> v = NumbersOf(peer.lines[row++]);
                ASSERT_GE(v.size(), 2u);
                const double wantEast = v[0] + s.falseEast;
                const double wantNorth = v[1] - originNorth + s.falseNorth;
                const double tol = kTolerance;
                SCOPED_TRACE(testing::Message() << "lat " << lat << " lon offset " << dl);

                double north, east;
                EXPECT_EQ(g.BlhToGrid(s.kind, lat, s.centralMeridian + dl, north, east), 1);
                EXPECT_NEAR(north, wantNorth, tol);
                EXPECT_NEAR(east, wantEast, tol);

                // Inverse of the peer's grid, measured as a distance on the ground.
                double b, l;
                EXPECT_EQ(g.GridToBlh(s.kind, wantNorth, wantEast, b, l), 1);
                const double r = s.a;
                EXPECT_NEAR((b * geo::kRadToDeg - lat) * geo::kDegToRad * r, 0, tol);
                EXPECT_NEAR((l * geo::kRadToDeg - (s.centralMeridian + dl)) * geo::kDegToRad * r *
                                std::cos(lat * geo::kDegToRad),
                            0, tol);
            }
    }
}

// Both ways round, with and without a projection height, out to 3.5° from the
// central meridian: grid -> geodetic -> grid lands on the same grid point, and
// geodetic -> grid -> geodetic on the same ground point.
TEST(TransverseMercator, RoundTripsWithinAMicrometreWithAndWithoutProjectionHeight) {
    const double kHeights[] = {0, 1e-7, 150, 500, 3000};
    for (TmSystem s : kSystems)
        for (int kind : {s.kind, 7})
            for (double h : kHeights) {
                SCOPED_TRACE(testing::Message() << s.name << " kind " << kind << " H " << h);
                CGeodesy g;
                g.SetEllipsoid(s.a, s.invF);
                g.SetProjection(kind, s.falseNorth, s.falseEast, s.centralMeridian, s.scale, s.originLat, h);
                for (double lat : kLatitudes)
                    for (double dl : {0.0, 0.2, -1.0, 2.5, 2.9, -3.0, 3.5, -3.5}) {
                        const double lon = s.centralMeridian + dl;
                        double north, east, b, l, north2, east2;
                        ASSERT_EQ(g.BlhToGrid(kind, lat, lon, north, east), 1);
                        ASSERT_EQ(g.GridToBlh(kind, north, east, b, l), 1);
                        ASSERT_EQ(g.BlhToGrid(kind, b * geo::kRadToDeg, l * geo::kRadToDeg, north2, east2), 1);
                        EXPECT_LE(std::hypot(north2 - north, east2 - east), 1e-6) << lat << " " << dl;
                        EXPECT_NEAR((b * geo::kRadToDeg - lat) * geo::kDegToRad * s.a, 0, 1e-6) << lat << " " << dl;
                        EXPECT_NEAR((l * geo::kRadToDeg - lon) * geo::kDegToRad * s.a * std::cos(lat * geo::kDegToRad),
                                    0, 1e-6)
                            << lat << " " << dl;
                    }
            }
}

// A projection height puts the grid on an ellipsoid whose axis is enlarged by
// H (1 - e² sin²B) / sqrt(1 - e²) at the point's own latitude, and the false
// origin's arc on the one enlarged at the origin latitude: the exact transverse
// Mercator on those ellipsoids is the reference, both ways.
TEST(TransverseMercatorPeer, ProjectionHeightAgreesWithExactTransverseMercatorOnTheEnlargedEllipsoid) {
    const double kLats[] = {-41.5, 0, 23.75, 36, 52.5};
    const double kOffsets[] = {0, 1.25, -2.0, 2.9, -3.5};
    for (const TmSystem& s : kSystems)
        for (double h : {150.0, 2000.0}) {
            SCOPED_TRACE(testing::Message() << s.name << " H " << h);
            const double f = 1 / s.invF, e2 = 2 * f - f * f;
            auto enlarged = [&](double latDeg) {
                const double sn = std::sin(latDeg * geo::kDegToRad);
                return s.a + h * (1 - e2 * sn * sn) / std::sqrt(1 - e2);
            };
            auto peer = [&](double axis, const std::string& input) {
                char cmd[256];
                std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l %.12g -k %.12g -e %.17g 1/%.12g -p 10",
                              s.centralMeridian, s.scale, axis, s.invF);
                return RunPeer(cmd, input);
            };
            char line[128];
            std::snprintf(line, sizeof line, "%.15g %.15g\n", s.originLat, s.centralMeridian);
            const PeerResult origin = peer(enlarged(s.originLat), line);
            ASSERT_TRUE(origin.ok) << origin.error;
            const double originNorth = NumbersOf(origin.lines.at(0)).at(1);

            CGeodesy g;
            g.SetEllipsoid(s.a, s.invF);
            g.SetProjection(s.kind, s.falseNorth, s.falseEast, s.centralMeridian, s.scale, s.originLat, h);
            for (double lat : kLats) {
                std::string input;
                for (double dl : kOffsets) {
                    std::snprintf(line, sizeof line, "%.15g %.15g\n", lat, s.centralMeridian + dl);
                    input += line;
                }
                const PeerResult out = peer(enlarged(lat), input);
                ASSERT_TRUE(out.ok) << out.error;
                ASSERT_EQ(out.lines.size(), std::size(kOffsets));
                for (size_t i = 0; i < std::size(kOffsets); ++i) {
                    const double dl = kOffsets[i];
                    SCOPED_TRACE(testing::Message() << "lat " << lat << " lon offset " << dl);
                    const std::vector<double> v = NumbersOf(out.lines[i]);
                    ASSERT_GE(v.size(), 2u);
                    const double wantEast = v[0] + s.falseEast;
                    const double wantNorth = v[1] - originNorth + s.falseNorth;
                    const double tol = kTolerance;
                    double north, east, b, l;
                    g.BlhToGrid(s.kind, lat, s.centralMeridian + dl, north, east);
                    EXPECT_NEAR(north, wantNorth, tol);
                    EXPECT_NEAR(east, wantEast, tol);
                    g.GridToBlh(s.kind, wantNorth, wantEast, b, l);
                    EXPECT_NEAR((b * geo::kRadToDeg - lat) * geo::kDegToRad * s.a, 0, tol);
                    EXPECT_NEAR((l * geo::kRadToDeg - (s.centralMeridian + dl)) * geo::kDegToRad * s.a *
                                    std::cos(lat * geo::kDegToRad),
                                0, tol);
                }
            }
        }
}

TEST(TransverseMercator, CentralMeridianAndOrigin) {
    CGeodesy g;
    g.SetEllipsoid(6378245.0, 298.3);
    g.SetProjection(2, 1000, 500000, 117, 0.9999, 25, 0);
    double north, east;
    g.GaussForward(25, 117, north, east);
    EXPECT_DOUBLE_EQ(north, 1000);
    EXPECT_DOUBLE_EQ(east, 500000);
    g.GaussForward(40, 117, north, east);
    EXPECT_EQ(east, 500000);
    const double f = 1 / 298.3;
    EXPECT_NEAR(north, 0.9999 * (g.MeridianArc(f, 40 * geo::kDegToRad) - g.MeridianArc(f, 25 * geo::kDegToRad)) + 1000,
                1e-9);
}

// Gauss-Kruger and UTM measure their northings from the equator, whatever
// origin latitude the system holds (a system switched to them from the
// transverse Mercator keeps its old one); the transverse Mercator itself
// measures from the latitude it holds. 40 N, 117.2 E against GeographicLib.
TEST(TransverseMercatorPeer, GaussKrugerAndUtmMeasureFromTheEquator) {
    const double a = 6378137.0, invF = 298.257222101;
    for (double scale : {1.0, 0.9996}) {
        char cmd[160];
        std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l 117 -k %.12g -e %.12g 1/%.12g -p 6", scale, a, invF);
        const PeerResult peer = RunPeer(cmd, "40 117.2\n40 117\n");
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), 2u);
        const std::vector<double> point = NumbersOf(peer.lines[0]), origin = NumbersOf(peer.lines[1]);
        ASSERT_GE(point.size(), 2u);
        ASSERT_GE(origin.size(), 2u);
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " scale " << scale);
            CGeodesy g;
            g.SetEllipsoid(a, invF);
            g.SetProjection(kind, 0, 500000, 117, scale, 40, 0);
            const double wantNorth = kind == 2 ? point[1] - origin[1] : point[1];
            double north, east, b, l;
            ASSERT_EQ(g.BlhToGrid(kind, 40, 117.2, north, east), 1);
            EXPECT_NEAR(north, wantNorth, 1e-6);
            EXPECT_NEAR(east, point[0] + 500000, 1e-6);
            ASSERT_EQ(g.GridToBlh(kind, wantNorth, point[0] + 500000, b, l), 1);
            EXPECT_NEAR(b * geo::kRadToDeg, 40, 1e-11);
            EXPECT_NEAR(l * geo::kRadToDeg, 117.2, 1e-11);
        }
    }
}

// The far side of the earth from the central meridian lies beyond the pole
// (a northing of up to half the meridian's length, from the equator): forward
// and back as GeographicLib's exact transverse Mercator has it, among them the
// report's northing of 2e7 m, which was not its own round trip.
TEST(TransverseMercatorPeer, TheFarSideOfTheEarthLiesBeyondThePole) {
    const double a = 6378137.0, invF = 298.257223563;
    struct Point {
        double lat, lon;
    } points[] = {{30.5, 114.3}, {-40, 150}, {60, -100}, {0.0355549, -63}, {10, 175}, {-75, -120}};
    for (double lon0 : {0.0, 117.0}) {
        std::string input;
        for (const Point& p : points) {
            char line[64];
            std::snprintf(line, sizeof line, "%.12g %.12g\n", p.lat, p.lon);
            input += line;
        }
        char cmd[160];
        std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l %.12g -k 1 -e %.12g 1/%.12g -p 6", lon0, a, invF);
        const PeerResult forward = RunPeer(cmd, input);
        std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -r -l %.12g -k 1 -e %.12g 1/%.12g -p 12", lon0, a, invF);
        const PeerResult reverse = RunPeer(cmd, "0 20000000\n");
        ASSERT_TRUE(forward.ok && reverse.ok) << forward.error << reverse.error;
        ASSERT_EQ(forward.lines.size(), std::size(points));
        CGeodesy g;
        g.SetEllipsoid(a, invF);
        g.SetProjection(0, 0, 0, lon0, 1, 0, 0);
        for (size_t i = 0; i < std::size(points); ++i) {
            SCOPED_TRACE(testing::Message() << points[i].lat << " " << points[i].lon << " from " << lon0);
            const std::vector<double> want = NumbersOf(forward.lines[i]);
            ASSERT_GE(want.size(), 2u);
            double north, east, b, l;
            ASSERT_EQ(g.BlhToGrid(0, points[i].lat, points[i].lon, north, east), 1);
            // Near the edge of the series' reach (a scale factor of 1.7 and more) they hold to 0.2 mm.
            ASSERT_GE(want.size(), 4u);
            const double tol = want[3] < 1.7 ? 2e-6 : 2e-4;
            EXPECT_NEAR(north, want[1], tol);
            EXPECT_NEAR(east, want[0], tol);
            ASSERT_EQ(g.GridToBlh(0, want[1], want[0], b, l), 1);
            EXPECT_NEAR(b * geo::kRadToDeg, points[i].lat, tol / 1e5);
            EXPECT_NEAR(std::remainder(l * geo::kRadToDeg - points[i].lon, 360.0), 0, tol / 1e5);
        }
        const std::vector<double> far = NumbersOf(reverse.lines.at(0));
        ASSERT_GE(far.size(), 2u);
        double b, l, north, east;
        ASSERT_EQ(g.GridToBlh(0, 2e7, 0, b, l), 1);
        EXPECT_NEAR(b * geo::kRadToDeg, far[0], 1e-10);
        EXPECT_NEAR(std::remainder(l * geo::kRadToDeg - far[1], 360.0), 0, 1e-10);
        ASSERT_EQ(g.BlhToGrid(0, b * geo::kRadToDeg, l * geo::kRadToDeg, north, east), 1);
        EXPECT_NEAR(north, 2e7, 1e-6);
        EXPECT_NEAR(east, 0, 1e-6);
    }
}

TEST(TransverseMercator, ProjectionHeight) {
    auto project = [](double h, double& north, double& east) {
        CGeodesy g;
        g.SetEllipsoid(6378137.0, 298.257223563);
        g.SetProjection(0, 0, 500000, 117, 1, 0, h);
        g.GaussForward(30.5, 118.2, north, east);
    };
    double n0, e0, n1, e1;
    project(0, n0, e0);
    project(1e-7, n1, e1);
    EXPECT_EQ(n0, n1);
    EXPECT_EQ(e0, e1);
    project(-50, n1, e1);
    EXPECT_EQ(n0, n1);
    EXPECT_EQ(e0, e1);
    // A surface 500 m up stretches the grid by about 500 / R about the false origin.
    project(500, n1, e1);
    const double ratio = 500 / 6.37e6;
    EXPECT_NEAR(n1 - n0, n0 * ratio, n0 * ratio * 0.01);
    EXPECT_NEAR(e1 - e0, (e0 - 500000) * ratio, std::fabs(e0 - 500000) * ratio * 0.01);

    // The inverse with a projection height finds its way back.
    CGeodesy g;
    g.SetEllipsoid(6378137.0, 298.257223563);
    g.SetProjection(0, 0, 500000, 117, 1, 0, 500);
    double b, l;
    g.GaussInverse(n1, e1, b, l);
    EXPECT_NEAR(b * geo::kRadToDeg, 30.5, 1e-10);
    EXPECT_NEAR(l * geo::kRadToDeg, 118.2, 1e-10);
}

TEST(TransverseMercator, UnknownKindsUseTheSeries) {
    CGeodesy g;
    g.SetEllipsoid(6378137.0, 298.257223563);
    g.SetProjection(7, 0, 500000, 117, 1, 0, 0);
    double n7, e7, n0, e0;
    g.BlhToGrid(7, 31, 118, n7, e7);
    g.GaussForward(31, 118, n0, e0);
    EXPECT_EQ(n7, n0);
    EXPECT_EQ(e7, e0);
}

// Near the central meridian the forward goes by series alone; it must give
// what the general formulas give, to a few nanometres on the ground, from the
// equator to the poles and out to the edge of the series' reach (0.1 rad): within
// two units in the last place of the 10,000 km northing of the pole.
TEST(TransverseMercator, SeriesNearTheMeridianAgreeWithTheGeneralFormulas) {
    for (double invF : {298.3, 298.257223563, 298.257222101}) {
        const geo::KruegerSeries tm(invF);
        ASSERT_TRUE(tm.toConformal.holds);
        for (double lat = -90; lat <= 90; lat += 2.5)
            for (double lam : {0.0, 1e-9, -0.004, 0.013, -0.052, 0.0731, -0.0999, 0.0999}) {
                const double phi = lat * geo::kDegToRad;
                double xi, eta, nearXi, nearEta;
                tm.Forward(std::sin(phi), std::cos(phi), std::sin(lam), std::cos(lam), xi, eta);
                tm.ForwardNear(phi, std::sin(phi), std::cos(phi), std::sin(lam), std::cos(lam),
                               std::sin(lam) * std::sin(lam) / (1 + std::cos(lam)), nearXi, nearEta);
                const double metres = 6378137.0 * tm.rectifying;
                EXPECT_NEAR(nearXi * metres, xi * metres, 4e-9) << "lat " << lat << " lam " << lam;
                EXPECT_NEAR(nearEta * metres, eta * metres, 4e-9) << "lat " << lat << " lam " << lam;
                // The same from the longitude itself, its sine and cosine by series.
                tm.ForwardNearOfAngle(phi, std::sin(phi), std::cos(phi), lam, nearXi, nearEta);
                EXPECT_NEAR(nearXi * metres, xi * metres, 4e-9) << "lat " << lat << " lam " << lam;
                EXPECT_NEAR(nearEta * metres, eta * metres, 4e-9) << "lat " << lat << " lam " << lam;
            }
    }
}

// A point across the antimeridian from its central meridian (and a central
// meridian given past 180) has the grid the exact transverse Mercator gives it:
// the longitude must not go a whole turn round in the engine's radians, whose pi
// is short by 1e-13. The engine's pi alone is worth 0.15 micrometres at these
// northings. The seven-parameter road turns the geocentric point itself by the
// meridian; its grids there go back and forth to the nanometre, the way across
// the antimeridian as well.
TEST(TransverseMercatorPeer, PointsAcrossTheAntimeridianHaveTheExactGrid) {
    struct Case {
        double centralMeridian, lat, lon;
    };
    const Case cases[] = {{-180, 0, 180},     {-179.5, 0, 179.9}, {179.5, 0, -179.9}, {-177, 30, 179},
                          {177, -40, -179.5}, {183, 20, -178.5},  {-178, -5, 178.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("central meridian " + std::to_string(c.centralMeridian) + ", lon " + std::to_string(c.lon));
        char cmd[128], input[64];
        std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l %.12g -k 0.9996 -p 10", c.centralMeridian);
        std::snprintf(input, sizeof input, "%.15g %.15g\n", c.lat, c.lon);
        const PeerResult peer = RunPeer(cmd, input);
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), 1u);
        const std::vector<double> v = NumbersOf(peer.lines[0]);
        ASSERT_GE(v.size(), 2u);
        CGeodesy g;
        g.SetEllipsoid(6378137.0, 298.257223563);
        g.SetProjection(1, 0, 500000, c.centralMeridian, 0.9996, 0, 0);
        double north, east;
        g.GaussForward(c.lat, c.lon, north, east);
        EXPECT_NEAR(east, v[0] + 500000, 3e-7);
        EXPECT_NEAR(north, v[1], 3e-7);
        // Grid to WGS-84 and back by the seven-parameter road, on either
        // side of the antimeridian.
        g.SetEllipsoid(6378245.0, 298.3);
        g.SetSevenPar(1, -15.4, 130.9, 86.5, 2.4e-6, -0.5e-6, 2.9e-6, 1.2e-6);
        for (double side : {-1.0, 1.0}) {
            const double n0 = v[1], e0 = 500000 + side * 150000;
            double b, l, h, n1, e1, h1;
            g.LocalGridToWgs84(n0, e0, 10, b, l, h);
            g.Wgs84ToLocalGrid(b, l, h, n1, e1, h1);
            EXPECT_NEAR(n1, n0, 1e-8) << "side " << side;
            EXPECT_NEAR(e1, e0, 1e-8) << "side " << side;
        }
    }
}

}  // namespace

// The singular points on the equator, 90 degrees from the meridian, and what
// lies about them: a dense lattice there and a coarse one over the whole earth.
// Every answer is the exact transverse Mercator's grid (to 0.2 mm where the
// series reach least far) and goes back to its point; where the series do not
// reach the answer is none (NaN); within 60 degrees of the meridian there is
// always one. Grid points over the whole reach the same way back.
TEST(TransverseMercatorPeer, EveryAnswerAboutTheSingularPointsIsTheProjectionOrNone) {
    struct Point {
        double lat, lon;
    };
    for (const TmSystem& s : {kSystems[0], kSystems[1]}) {
        SCOPED_TRACE(s.name);
        std::vector<Point> points;
        for (int i = -80; i <= 80; ++i)
            for (int j = 0; j <= 160; ++j)
                for (double side : {-1.0, 1.0})
                    points.push_back({i * 0.05, s.centralMeridian + side * (86 + j * 0.05)});
        for (int i = -60; i <= 60; ++i)
            for (int j = -179; j <= 180; ++j)
                points.push_back({i * 1.0, s.centralMeridian + j});
        points.push_back({1.0649954874, 30.7984608185});  // the report's point: was N 11,079,222.758
        const CGeodesy g = EngineFor(s);
        std::vector<Point> answered;
        std::vector<std::pair<double, double>> grids;
        std::string input;
        char line[128];
        std::snprintf(line, sizeof line, "%.15g %.15g\n", 0.0, s.centralMeridian);
        input += line;
        int refusedWithinReach = 0, notNaN = 0, lostWayBack = 0;
        for (const Point& p : points) {
            double north, east, b, l;
            if (g.BlhToGrid(s.kind, p.lat, p.lon, north, east) == 0) {
                notNaN += !(std::isnan(north) && std::isnan(east));
                refusedWithinReach += std::fabs(std::remainder(p.lon - s.centralMeridian, 360.0)) <= 60;
                continue;
            }
            answered.push_back(p);
            grids.push_back({north, east});
            std::snprintf(line, sizeof line, "%.15g %.15g\n", p.lat, p.lon);
            input += line;
            // Back to the same place on the ground.
            const bool back = g.GridToBlh(s.kind, north, east, b, l) == 1 &&
                              std::fabs(b * geo::kRadToDeg - p.lat) * geo::kDegToRad * s.a < 5e-4 &&
                              std::fabs(std::remainder(l * geo::kRadToDeg - p.lon, 360.0)) * geo::kDegToRad * s.a *
                                      std::cos(p.lat * geo::kDegToRad) <
                                  5e-4;
            if (!back && ++lostWayBack <= 5)
                ADD_FAILURE() << p.lat << " " << p.lon << " -> " << north << " " << east << " -> "
                              << b * geo::kRadToDeg << " " << l * geo::kRadToDeg;
        }
        EXPECT_EQ(refusedWithinReach, 0);
        EXPECT_EQ(notNaN, 0);
        EXPECT_EQ(lostWayBack, 0);
        const PeerResult peer = RunPeer(PeerCommand(s), input);
        ASSERT_TRUE(peer.ok) << peer.error;
        ASSERT_EQ(peer.lines.size(), answered.size() + 1);
        const double originNorth = NumbersOf(peer.lines[0]).at(1);
        int wrong = 0;
        for (size_t i = 0; i < answered.size(); ++i) {
            const std::vector<double> v = NumbersOf(peer.lines[i + 1]);
            ASSERT_GE(v.size(), 2u);
            double dn = grids[i].first - (v[1] - originNorth + s.falseNorth);
            // The equator's far side lies at both ends of the grid's reach, xi of pi and of -pi.
            if (answered[i].lat == 0 && std::fabs(grids[i].first) > 1.9e7)
                dn = std::fabs(grids[i].first - s.falseNorth) - std::fabs(v[1] - originNorth);
            const double de = grids[i].second - (v[0] + s.falseEast);
            if (!(std::hypot(dn, de) <= 2e-4) && ++wrong <= 5)
                ADD_FAILURE() << answered[i].lat << " " << answered[i].lon << ": " << grids[i].first << " "
                              << grids[i].second << " is " << std::hypot(dn, de) << " m off";
        }
        EXPECT_EQ(wrong, 0) << "of " << answered.size();

        // The way back over the grid's whole reach: what it answers goes forward to the same grid.
        int lostWayForward = 0;
        for (double north = -2.0e7; north <= 2.0e7; north += 1.0e5)
            for (double x = -9.9e6; x <= 9.9e6; x += 5e4) {
                double b, l, n2, e2;
                if (g.GridToBlh(s.kind, north, x + s.falseEast, b, l) == 0) {
                    notNaN += !(std::isnan(b) && std::isnan(l));
                    continue;
                }
                const bool forward = g.BlhToGrid(s.kind, b * geo::kRadToDeg, l * geo::kRadToDeg, n2, e2) == 1 &&
                                     std::hypot(n2 - north, e2 - x - s.falseEast) < 5e-4;
                if (!forward && ++lostWayForward <= 5)
                    ADD_FAILURE() << north << " " << x + s.falseEast << " -> " << b * geo::kRadToDeg << " "
                                  << l * geo::kRadToDeg << " -> " << n2 << " " << e2;
            }
        EXPECT_EQ(lostWayForward, 0);
        EXPECT_EQ(notNaN, 0);
    }
}

// The flattest ellipsoid the engine takes (1/150, as the screens and files do;
// a flatter one has no grid): within 0.1 m of either pole every projection goes
// back to its grid point to the nanometre, and the transverse Mercator holds to
// what the engine's notes say against GeographicLib's exact projection: 0.05 mm
// out to eta 1, 1.5 mm to 1.25, 3 cm at the reach of 1.5.
TEST(TransverseMercatorPeer, TheFlattestEllipsoidHoldsToWhatTheNotesSay) {
    const double a = 6378137.0;
    for (double invF : {150.0, 200.0}) {
        SCOPED_TRACE(invF);
        for (int kind : {0, 3, 4}) {
            for (double pole : {90.0, -90.0}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " pole " << pole);
                CGeodesy g;
                g.SetEllipsoid(a, invF);
                g.SetProjection(kind, 0, 0, 30, 1, kind == 0 ? 0 : pole - std::copysign(0.01, pole), 0);
                double pn, pe;
                ASSERT_EQ(g.BlhToGrid(kind, pole, 30, pn, pe), 1);
                double worst = 0;
                for (double r : {1e-6, 1e-4, 1e-3, 0.01, 0.05, 0.1})
                    for (int k = 0; k < 8; ++k) {
                        const double n = pn + r * std::cos(k * 0.785), e = pe + r * std::sin(k * 0.785);
                        double b, l, n2, e2;
                        ASSERT_EQ(g.GridToBlh(kind, n, e, b, l), 1);
                        ASSERT_EQ(g.BlhToGrid(kind, b * geo::kRadToDeg, l * geo::kRadToDeg, n2, e2), 1);
                        worst = std::max(worst, std::hypot(n2 - n, e2 - e));
                    }
                EXPECT_LT(worst, 1e-8);
            }
        }
        // Flatter than the screens take: no place.
        CGeodesy flat;
        flat.SetEllipsoid(a, 149.9);
        flat.SetProjection(0, 0, 0, 0, 1, 0, 0);
        double n, e;
        EXPECT_EQ(flat.BlhToGrid(0, 30, 1, n, e), 0);
        EXPECT_TRUE(std::isnan(n) && std::isnan(e));
    }
    CGeodesy g;
    g.SetEllipsoid(a, 150);
    g.SetProjection(0, 0, 0, 0, 1, 0, 0);
    std::vector<std::pair<double, double>> points, grids;
    std::string input;
    for (double lat = -88; lat <= 88; lat += 2)
        for (double lon = 0; lon <= 178; lon += 2) {
            double n, e;
            if (g.BlhToGrid(0, lat, lon, n, e) == 0) continue;
            points.push_back({lat, lon});
            grids.push_back({n, e});
            char line[64];
            std::snprintf(line, sizeof line, "%.12g %.12g\n", lat, lon);
            input += line;
        }
    char cmd[160];
    std::snprintf(cmd, sizeof cmd, "TransverseMercatorProj -l 0 -k 1 -e %.12g 1/150 -p 10", a);
    const PeerResult peer = RunPeer(cmd, input);
    ASSERT_TRUE(peer.ok) << peer.error;
    ASSERT_EQ(peer.lines.size(), points.size());
    const double radius = 6356894.0;  // the rectifying radius of 1/150 (to a metre), for eta
    double worst[3] = {0, 0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
        const std::vector<double> v = NumbersOf(peer.lines[i]);
        ASSERT_GE(v.size(), 2u);
        const double eta = std::fabs(v[0]) / radius;
        // The equator's far side lies at both ends of the grid's reach.
        const double dn = points[i].first == 0 && std::fabs(v[1]) > 1.9e7 ? std::fabs(grids[i].first) - std::fabs(v[1])
                                                                         : grids[i].first - v[1];
        const double off = std::hypot(dn, grids[i].second - v[0]);
        double& band = worst[eta <= 1 ? 0 : eta <= 1.25 ? 1 : 2];
        band = std::max(band, off);
    }
    EXPECT_LT(worst[0], 5e-5);
    EXPECT_LT(worst[1], 1.5e-3);
    EXPECT_LT(worst[2], 3e-2);
}
