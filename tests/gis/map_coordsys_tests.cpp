/*
 * Checks the map projections against PROJ, whose cct tool is run as a shell command through
 * RunPeer, so these tests need it on the machine. Each test sets up a CMapCoordSys and an
 * equivalent PROJ definition, projects the same point with both and compares metres. The order of
 * the results depends on the type: transverse Mercator gives the northing first, the stereographic
 * types give the easting first. The third argument of SetParams is the offset of whichever value
 * comes first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "PeerRun.h"
#include "gis/MapCoordSys.h"

using namespace pelagor::gis;
using gis_test::RunPeer;

namespace {

// Radians per degree. SetParams takes its two angles in radians, while Project takes latitude and
// longitude in degrees.
constexpr double kDeg = 0.01745329251994278;

// PROJ's easting and northing of one geographic point.
std::pair<double, double> Proj(const std::string& def, double lat, double lon) {
    // cct reads longitude before latitude, the reverse of Project, followed by a height and a
    // time, both 0 here.
    std::ostringstream cmd;
    cmd.precision(12);
    cmd << "echo '" << lon << " " << lat << " 0 0' | cct -d 6 " << def;
    std::istringstream out(RunPeer(cmd.str()));
    // If the tool prints nothing the values stay NaN, and a NaN fails every EXPECT_NEAR instead of
    // passing as 0.
    double e = NAN, n = NAN;
    out >> e >> n;
    return {e, n};
}

}  // namespace

TEST(GisMapCoordSys, DefaultsProjectTheOriginToZero) {
    CMapCoordSys cs;
    const ProjectedXY r = cs.Project(0, 0);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(r.third, 0);
}

TEST(GisMapCoordSys, TransverseMercatorAgreesWithProj) {
    struct Case {
        const char* ellps;
        double a, invF, lon0, lat0, fn, fe, k0, lat, lon, tol;
    } cases[] = {
        {"WGS84", 6378137, 298.257223563, 117, 0, 0, 500000, 1, 31.25, 117.5, 1e-3},
        {"WGS84", 6378137, 298.257223563, 117, 0, 0, 500000, 0.9996, 45.8, 114.1, 1e-3},  // 2.9 deg off
        {"krass", 6378245, 298.3, 114, 0, 0, 38500000, 1, 22.3, 113.2, 1e-3},
        {"GRS80", 6378137, 298.257222101, 120, 10, -1000, 500000, 1, -5.5, 121.75, 1e-3},  // origin away from 0
    };
    for (const auto& c : cases) {
        CMapCoordSys cs;
        cs.SetEllipsoid(L"e", c.a, c.invF);
        // The false northing goes before the false easting, matching the northing-first result of
        // this projection.
        cs.SetParams(c.lon0 * kDeg, c.lat0 * kDeg, c.fn, c.fe, c.k0, 0);
        std::ostringstream def;
        def.precision(12);
        def << "+proj=tmerc +ellps=" << c.ellps << " +lon_0=" << c.lon0 << " +lat_0=" << c.lat0 << " +k=" << c.k0
            << " +x_0=" << c.fe << " +y_0=" << c.fn;
        const auto [e, n] = Proj(def.str(), c.lat, c.lon);
        const ProjectedXY r = cs.Project(c.lat, c.lon);
        EXPECT_NEAR(r.first, n, c.tol) << def.str();
        EXPECT_NEAR(r.second, e, c.tol) << def.str();
        for (int type : {1, 2, 7}) {  // the same projection under every other code
            cs.SetType(type);
            const ProjectedXY t = cs.Project(c.lat, c.lon);
            // Compared exactly, not within a tolerance: these codes must give the very same
            // numbers.
            EXPECT_EQ(t.first, r.first);
            EXPECT_EQ(t.second, r.second);
        }
    }
}

TEST(GisMapCoordSys, ProjectionSurfaceHeightEnlargesTheResult) {
    CMapCoordSys cs;
    // Both false offsets are 0, so dividing the lifted result by the flat one shows pure scaling.
    cs.SetParams(117 * kDeg, 0, 0, 0, 1, 0);
    const ProjectedXY flat = cs.Project(30, 117.5);
    cs.SetParams(117 * kDeg, 0, 0, 0, 1, 0.000001);  // too small to count
    EXPECT_EQ(cs.Project(30, 117.5).first, flat.first);
    cs.SetParams(117 * kDeg, 0, 0, 0, 1, 100);
    const ProjectedXY lifted = cs.Project(30, 117.5);
    // At latitude 30 the lift is h (1 - e2 sin2) / sqrt(1 - e2); everything scales by (a + dh) / a.
    const double e2 = 0.00669437999014, s2 = 0.25;
    // With s2 = 0.25 the 100 m become about 100.17 m, so the factor is about 1.0000157.
    const double factor = (6378137.0 + 100 * (1 - e2 * s2) / std::sqrt(1 - e2)) / 6378137.0;
    EXPECT_NEAR(lifted.second / flat.second, factor, 1e-12);
    EXPECT_NEAR(lifted.first / flat.first, factor, 1e-9);
}

// The centre at the equator and at each pole is tested separately because there the sine or cosine
// of its latitude vanishes, which a formula for the oblique case may not survive.
TEST(GisMapCoordSys, EllipsoidalStereographicAgreesWithProjInEveryAspect) {
    struct Case {
        double lat0, lon0, k0, lat, lon;
    } cases[] = {
        {52.5, 5.0, 0.9999, 53.1, 6.2},   // oblique
        {0, 100, 1, 3.5, 102},            // equatorial
        {90, 0, 0.994, 80, 10},           // north polar
        {-90, 0, 0.994, -80, 10},         // south polar
        {-33.5, 151, 1, -34.2, 150.1},    // oblique, southern
    };
    for (const auto& c : cases) {
        CMapCoordSys cs;
        cs.SetType(3);
        // Here 1000 is the false easting and 2000 the false northing, the other way round from
        // transverse Mercator.
        cs.SetParams(c.lon0 * kDeg, c.lat0 * kDeg, 1000, 2000, c.k0, 0);
        std::ostringstream def;
        def.precision(12);
        def << "+proj=stere +ellps=WGS84 +lat_0=" << c.lat0 << " +lon_0=" << c.lon0 << " +k_0=" << c.k0
            << " +x_0=1000 +y_0=2000";
        const auto [e, n] = Proj(def.str(), c.lat, c.lon);
        const ProjectedXY r = cs.Project(c.lat, c.lon);
        EXPECT_NEAR(r.first, e, 1e-4) << def.str();  // the east-like value comes first
        EXPECT_NEAR(r.second, n, 1e-4) << def.str();
    }
}

TEST(GisMapCoordSys, DoubleStereographicAgreesWithProj) {
    CMapCoordSys cs;
    cs.SetType(4);
    cs.SetEllipsoid(L"Bessel", 6377397.155, 299.1528128);
    const double lat0 = 52.15616055555555, lon0 = 5.38763888888889;
    cs.SetParams(lon0 * kDeg, lat0 * kDeg, 155000, 463000, 0.9999079, 0);
    // The points lie on both sides of the centre in latitude and in longitude, so a wrong sign on
    // either axis shows. The PROJ definition repeats the numbers given to SetParams and has to be
    // changed together with them.
    for (auto [lat, lon] : {std::pair{52.5, 5.5}, std::pair{50.9, 3.4}, std::pair{53.4, 7.1}}) {
        const auto [e, n] = Proj("+proj=sterea +ellps=bessel +lat_0=52.15616055555555 +lon_0=5.38763888888889 "
                                 "+k=0.9999079 +x_0=155000 +y_0=463000",
                                 lat, lon);
        const ProjectedXY r = cs.Project(lat, lon);
        EXPECT_NEAR(r.first, e, 1e-4);
        EXPECT_NEAR(r.second, n, 1e-4);
    }
}

// An inverse flattening of 0 stands for no flattening; taken literally, 1 / 0 would spoil every
// later value.
TEST(GisMapCoordSys, ZeroInverseFlatteningIsASphere) {
    CMapCoordSys cs;
    cs.SetEllipsoid(L"sphere", 6371000, 0);
    cs.SetParams(0, 0, 0, 0, 1, 0);
    const ProjectedXY r = cs.Project(30, 1.5);
    const auto [e, n] = Proj("+proj=tmerc +R=6371000 +lon_0=0 +k=1", 30, 1.5);
    EXPECT_NEAR(r.first, n, 1e-3);
    EXPECT_NEAR(r.second, e, 1e-3);
    // The type changes but the sphere set above stays in force. The result order changes with the
    // type, so the easting is now compared with the first value.
    cs.SetType(3);
    cs.SetParams(0, 45 * kDeg, 0, 0, 1, 0);
    const ProjectedXY s = cs.Project(46, 1);
    const auto [se, sn] = Proj("+proj=stere +R=6371000 +lat_0=45 +lon_0=0 +k_0=1", 46, 1);
    EXPECT_NEAR(s.first, se, 1e-4);
    EXPECT_NEAR(s.second, sn, 1e-4);
}
