// Every public function of the coordinate engine answers what is no place
// (latitudes beyond 90 degrees, grid beyond the pole or the singular point,
// infinities, NaN, 1e300, systems no earth has) with NaN, never a number; and
// the place beside each such input still gets its answer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "geodesy/StereoProjection.h"
#include "platform/base/MessageBox.h"

namespace {

// Also stands for a refusal in the table below: a call that returns 0 or false adds it to its
// outputs, so one check covers both the numbers and the return value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One call: the arguments in, every output out.
using Call = std::function<std::vector<double>(const std::vector<double>&)>;

// One row of the table. badValues runs parallel to good: list i holds values for argument i, each
// tried with the other arguments left good. badInputs is for points that are wrong only as a
// combination.
struct Function {
    std::string name;
    Call call;
    std::vector<double> good;                    // a place the function answers
    std::vector<std::vector<double>> badValues;  // per argument, values that are no place
    std::vector<std::vector<double>> badInputs;  // whole argument lists that are none
};

// Tried on every argument in the table. 1e300 is finite, so a check for infinity and NaN alone
// would let it through, although its square already overflows.
const std::vector<double> kAbsurd = {kNaN, kInf, -kInf, 1e300, -1e300};

// Takes v by value, so the shared lists it extends stay unchanged.
std::vector<double> With(std::vector<double> v, const std::vector<double>& more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// Gauss-Kruger on Krassovsky, 117 E; a TM with an origin; UTM; the two stereographic kinds.
CGeodesy System(int kind, bool seven = false, bool plane = false) {
    // The table calls this anew for each evaluation, so nothing an earlier bad input might leave
    // in an engine can reach the next one.
    CGeodesy g;
    g.SetEllipsoid(6378245.0, 298.3);
    const double origin = kind == 0 || kind == 1 ? 0 : 39.9;
    // Kinds 3 and 4 get a false northing of 50000 and kind 1 the scale 0.9996. Every kind except 0
    // and 1 has its origin at latitude 39.9.
    g.SetProjection(kind, kind == 3 || kind == 4 ? 50000 : 0, 500000, 117, kind == 1 ? 0.9996 : 1, origin, 0);
    // The flag is the first argument here and in the plane block below. The numbers are set either
    // way, so a block switched off still holds real values.
    g.SetSevenPar(seven, -12.5, 115.2, 45.3, 1.2e-6, -2.5e-6, 3.1e-6, 4.2e-6);
    g.SetPlaneFourPar(plane, 10, -20, 0.0003, 1.00001, 4400000, 500000);
    g.SetFitPar(1, 1.5, 2e-6, -1e-6, 0, 0, 0, 4400000, 500000);
    return g;
}

std::vector<Function> Functions() {
    // The limits lie close to the valid range: -90.000001 is just past the pole and 361 just past
    // a full turn. Longitudes above 180, such as 250, are accepted, so do not tighten these to
    // 180.
    const std::vector<double> lat = With(kAbsurd, {95, -90.000001}), lon = With(kAbsurd, {361, -400});
    // A height of -7e6 m lies below the centre of the earth, whose radius is about 6.4e6 m.
    const std::vector<double> height = With(kAbsurd, {-7e6, 2e8}), coordinate = With(kAbsurd, {2e8});
    const std::vector<double> grid = With(kAbsurd, {2e9, -2e9});
    std::vector<Function> f;
    // A row gives a name, the call, a good point, the bad values per argument and the bad whole
    // inputs. The lambda returns every output, because a refusal must turn all of them into NaN,
    // not just the first.
    f.push_back({"BlhToXyz",
                 [](const std::vector<double>& a) {
                     double x, y, z;
                     System(0).BlhToXyz(a[0], a[1], a[2], x, y, z);
                     return std::vector<double>{x, y, z};
                 },
                 {40, 117, 50},
                 {lat, lon, height},
                 {}});
    // The whole inputs matter here because their values can pass one by one: 1.2e8 is below the
    // 2e8 tried for a single coordinate, and {1e5, 0, 0} is wrong only because all three are small
    // together.
    f.push_back({"XyzToBlh",
                 [](const std::vector<double>& a) {
                     double b, l, h;
                     System(0).XyzToBlh(a[0], a[1], a[2], b, l, h);
                     return std::vector<double>{b, l, h};
                 },
                 {-2.2e6, 4.4e6, 4.1e6},
                 {coordinate, coordinate, coordinate},
                 // the geocentre; 6,300 km deep; beyond the satellites; the report's far point
                 {{0, 0, 0}, {1e5, 0, 0}, {0, 0, 1.2e8}, {1e200, 0, 1e200}}});
    // Takes the flattening itself, not its inverse, and a latitude in radians: 0.7 is about 40
    // degrees, and 1.6 is just past the pole at 1.5708. A flattening of 0, a sphere, is refused as
    // well.
    f.push_back({"MeridianArc",
                 [](const std::vector<double>& a) { return std::vector<double>{System(0).MeridianArc(a[0], a[1])}; },
                 {1 / 298.3, 0.7},
                 {With(kAbsurd, {0, -0.1, 0.5}), With(kAbsurd, {1.6, -1.6})},
                 {}});
    // The quarter meridian is about 10,002 km long, so an arc of 1.1e7 m runs over the pole. The
    // last argument is in radians too, and 2 is more than a right angle.
    f.push_back({"FootpointLatitude",
                 [](const std::vector<double>& a) {
                     return std::vector<double>{System(0).FootpointLatitude(a[0], a[1], a[2])};
                 },
                 {1 / 298.3, 4.4e6, 0.7},
                 // an arc beyond the quarter meridian ends past the pole
                 {With(kAbsurd, {0}), With(kAbsurd, {1.1e7, -2e7}), With(kAbsurd, {2})},
                 {}});
    // The central meridian is 117, so 207 and 27 lie 90 degrees to either side of it, 192 lies 75
    // degrees across, and 197 and 37 lie 80. Each latitude and longitude is valid by itself, so
    // only a check of the two together can refuse them.
    f.push_back({"GaussForward",
                 [](const std::vector<double>& a) {
                     double n, e;
                     System(0).GaussForward(a[0], a[1], n, e);
                     return std::vector<double>{n, e};
                 },
                 {40, 117.2},
                 {lat, lon},
                 // the singular points; 75 and 80 degrees across near the equator, where
                 // the series no longer hold
                 {{0, 207}, {0, 27}, {0, 192}, {10, 197}, {-10, 37}}});
    // Eastings include the false easting of 500000: 1.5e7 is 14,500 km east of the central
    // meridian and -1e7 is 10,500 km west of it.
    f.push_back({"GaussInverse",
                 [](const std::vector<double>& a) {
                     double b, l;
                     System(0).GaussInverse(a[0], a[1], b, l);
                     return std::vector<double>{b, l};
                 },
                 {4429626, 517079},
                 // past the far side of the earth; farther across than the series reach
                 {With(grid, {3.0e7, -3.0e7, 2.1e7}), With(grid, {5e7, -1e7, 1.5e7})},
                 {}});
    // Kind 7 lies outside the run from 0 to 4. System gives it the same values as kind 2, and it
    // must answer and refuse like the others.
    for (int kind : {0, 1, 2, 3, 4, 7}) {
        const std::string k = std::to_string(kind);
        // The lambda captures kind by value because it runs after this loop has ended; a reference
        // would dangle. The bad whole input for kinds 3 and 4 is the origin mirrored through the
        // centre of the earth: latitude -39.9 and longitude 117 - 180 = -63.
        f.push_back({"BlhToGrid kind " + k,
                     [kind](const std::vector<double>& a) {
                         double n, e;
                         const int r = System(kind).BlhToGrid(kind, a[0], a[1], n, e);
                         // A return of 0 is turned into NaN and any other into 1. Bad input must
                         // therefore give NaN outputs and a return of 0, and good input finite
                         // outputs and a return other than 0.
                         return std::vector<double>{n, e, r == 0 ? kNaN : 1.0};
                     },
                     {40, 117.2},
                     {lat, lon},
                     // the point opposite the origin has no stereographic grid either
                     {kind == 3 || kind == 4 ? std::vector<double>{-39.9, -63} : std::vector<double>{0, 207}}});
        // The good point depends on the kind. In the stereographic kinds the origin has the
        // northing 50000, so 67000 is a point 17 km north of it.
        f.push_back({"GridToBlh kind " + k,
                     [kind](const std::vector<double>& a) {
                         double b, l;
                         const int r = System(kind).GridToBlh(kind, a[0], a[1], b, l);
                         return std::vector<double>{b, l, r == 0 ? kNaN : 1.0};
                     },
                     {kind == 3 || kind == 4 ? 67000.0 : 4429626.0, kind == 3 || kind == 4 ? 500000.0 : 517079.0},
                     {grid, grid},
                     {kind == 3 || kind == 4 ? std::vector<double>{2.1e9, 0} : std::vector<double>{3.0e7, 500000}}});
        // Both whole chains run twice, bare and with the two optional blocks, since a block must
        // neither turn a refusal back into a number nor spoil a good point.
        for (bool blocks : {false, true}) {
            const std::string with = blocks ? " with seven parameters and the plane" : "";
            f.push_back({"Wgs84ToLocalGrid kind " + k + with,
                         [kind, blocks](const std::vector<double>& a) {
                             double n, e, h;
                             System(kind, blocks, blocks).Wgs84ToLocalGrid(a[0], a[1], a[2], n, e, h);
                             return std::vector<double>{n, e, h};
                         },
                         {40, 117.2, 50},
                         {lat, lon, height},
                         {}});
            // The way back starts from a grid point and a height, so the height has its own list
            // of bad values beside the two grid lists.
            f.push_back({"LocalGridToWgs84 kind " + k + with,
                         [kind, blocks](const std::vector<double>& a) {
                             double b, l, h;
                             System(kind, blocks, blocks).LocalGridToWgs84(a[0], a[1], a[2], b, l, h);
                             return std::vector<double>{b, l, h};
                         },
                         {kind == 3 || kind == 4 ? 67000.0 : 4429626.0, kind == 3 || kind == 4 ? 500000.0 : 517079.0,
                          50},
                         {grid, grid, height},
                         {}});
        }
    }
    // Stops at latitude, longitude and height without projecting, so a refusal has to come from
    // the steps before the grid.
    f.push_back({"Wgs84ToLocalBlh",
                 [](const std::vector<double>& a) {
                     double b, l, h;
                     System(0, true).Wgs84ToLocalBlh(a[0], a[1], a[2], b, l, h);
                     return std::vector<double>{b, l, h};
                 },
                 {40, 117.2, 50},
                 {lat, lon, height},
                 {}});
    f.push_back({"ApplySevenPar",
                 [](const std::vector<double>& a) {
                     // The function changes its arguments in place, so the inputs are copied first
                     // and the same variables are returned as outputs.
                     double x = a[0], y = a[1], z = a[2];
                     System(0, true).ApplySevenPar(x, y, z);
                     return std::vector<double>{x, y, z};
                 },
                 {-2.2e6, 4.4e6, 4.1e6},
                 {coordinate, coordinate, coordinate},
                 {}});
    // Works in place too, with the plane block switched on and the seven parameters off.
    f.push_back({"ApplyPlaneFourPar",
                 [](const std::vector<double>& a) {
                     double n = a[0], e = a[1];
                     System(0, false, true).ApplyPlaneFourPar(n, e);
                     return std::vector<double>{n, e};
                 },
                 {4429626, 517079},
                 {grid, grid},
                 {}});
    // The surface is a polynomial in the distance from its origin, so without a check on the
    // position it would return some number for any grid point, however far away.
    f.push_back({"FitHeightAnomaly",
                 [](const std::vector<double>& a) {
                     return std::vector<double>{System(0).FitHeightAnomaly(a[0], a[1])};
                 },
                 {4429626, 517079},
                 {grid, grid},
                 {}});
    f.push_back({"ApplyVerticalAdjust",
                 [](const std::vector<double>& a) {
                     CGeodesy::VerticalBlock v;
                     // Must be 1: a block not in use returns 0, which is neither NaN for the bad
                     // input nor a test of the correction for the good one.
                     v.used = 1;
                     v.add = 0.5;
                     v.northSlope = 1e-6;
                     v.originNorth = 4400000;
                     v.originEast = 500000;
                     // Both directions are outputs of one call, so each must refuse on its own.
                     return std::vector<double>{CGeodesy::ApplyVerticalAdjust(v, a[0], a[1], a[2], 0),
                                                CGeodesy::ApplyVerticalAdjust(v, a[0], a[1], a[2], 1)};
                 },
                 {4429626, 517079, 50},
                 {grid, grid, height},
                 {}});
    for (int variant : {0, 1}) {
        StereoParams p;
        p.a = 6378245.0;
        p.invF = 298.3;
        // This class takes radians, unlike CGeodesy, whose angles are in degrees. The bad values
        // are in radians as well: 1.58 is just past a right angle and 7 is more than a full turn.
        p.centralMeridian = 117 * geo::kDegToRad;
        p.originLat = 39.9 * geo::kDegToRad;
        p.falseNorth = 50000;
        p.falseEast = 500000;
        p.k0 = 0.99975;
        const std::string v = std::to_string(variant);
        f.push_back({"CStereoProjection::Forward variant " + v,
                     [variant, p](const std::vector<double>& a) {
                         // Forward takes latitude before longitude, while Inverse below gives
                         // longitude first. Keep the orders apart when adding points.
                         CStereoProjection s;
                         double n, e;
                         const bool ok = s.Forward(variant, p, a[0], a[1], n, e);
                         return std::vector<double>{n, e, ok ? 1.0 : kNaN};
                     },
                     {40 * geo::kDegToRad, 117.2 * geo::kDegToRad},
                     {With(kAbsurd, {1.58, -1.6}), With(kAbsurd, {7, -7})},
                     {{-39.9 * geo::kDegToRad, -63 * geo::kDegToRad}}});
        f.push_back({"CStereoProjection::Inverse variant " + v,
                     [variant, p](const std::vector<double>& a) {
                         CStereoProjection s;
                         double lon, lat;
                         const bool ok = s.Inverse(variant, p, a[0], a[1], lon, lat);
                         return std::vector<double>{lon, lat, ok ? 1.0 : kNaN};
                     },
                     {67000, 500000},
                     {grid, grid},
                     {}});
    }
    return f;
}

// True for an empty list as well, so a call in the table must return at least one output for the
// check to mean anything.
bool AllNaN(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isnan(x)) return false;
    return true;
}
// One infinite or NaN output is enough to fail, and that includes the NaN that stands for a
// refusal.
bool AllFinite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

TEST(Domain, EveryFunctionAnswersWhatIsNoPlaceWithNaN) {
    for (const Function& f : Functions()) {
        SCOPED_TRACE(f.name);
        // Without this check a function that answered NaN to everything would pass the rest.
        // ASSERT ends the whole test here, so later rows do not run after a failure.
        ASSERT_TRUE(AllFinite(f.call(f.good))) << "the place beside the table is answered";
        for (size_t i = 0; i < f.badValues.size(); ++i)
            for (double bad : f.badValues[i]) {
                // A fresh copy of the good point for each value, with one argument changed, so a
                // refusal can only be due to that argument.
                std::vector<double> args = f.good;
                args[i] = bad;
                EXPECT_TRUE(AllNaN(f.call(args))) << "argument " << i << " = " << bad;
            }
        for (const std::vector<double>& args : f.badInputs)
            EXPECT_TRUE(AllNaN(f.call(args))) << testing::PrintToString(args);
    }
}

// A system no earth has gives NaN at every point, whatever the point.
TEST(Domain, SystemsNoEarthHasGiveNaNEverywhere) {
    // Each row spoils one value and keeps the rest of a working system, so a missing check on that
    // value shows under the row's name.
    struct Bad {
        const char* name;
        double a, invF, falseNorth, falseEast, centralMeridian, scale, originLat, height;
    } cases[] = {
        {"axis 0", 0, 298.3, 0, 500000, 117, 1, 39.9, 0},
        {"axis 1e300", 1e300, 298.3, 0, 500000, 117, 1, 39.9, 0},
        {"flattening 1", 6378245.0, 1, 0, 500000, 117, 1, 39.9, 0},
        {"flattening NaN", 6378245.0, kNaN, 0, 500000, 117, 1, 39.9, 0},
        {"false northing 1e300", 6378245.0, 298.3, 1e300, 500000, 117, 1, 39.9, 0},
        {"false easting infinite", 6378245.0, 298.3, 0, kInf, 117, 1, 39.9, 0},
        {"central meridian 1e300", 6378245.0, 298.3, 0, 500000, 1e300, 1, 39.9, 0},
        {"scale 0", 6378245.0, 298.3, 0, 500000, 117, 0, 39.9, 0},
        {"scale 1e300", 6378245.0, 298.3, 0, 500000, 117, 1e300, 39.9, 0},
        {"scale 1e-125", 6378245.0, 298.3, 0, 500000, 117, 1e-125, 39.9, 0},
        {"origin 95", 6378245.0, 298.3, 0, 500000, 117, 1, 95, 0},
        {"projection height 1e300", 6378245.0, 298.3, 0, 500000, 117, 1, 39.9, 1e300},
        {"projection height NaN", 6378245.0, 298.3, 0, 500000, 117, 1, 39.9, kNaN},
    };
    // The skip below also covers the NaN height, because NaN compares unequal to 0. The two height
    // rows therefore run for kind 2 only.
    for (const Bad& c : cases)
        for (int kind : {2, 3, 4}) {
            // The stereographic kinds take no projection height.
            if (kind != 2 && c.height != 0) continue;
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            CGeodesy g;
            g.SetEllipsoid(c.a, c.invF);
            g.SetProjection(kind, c.falseNorth, c.falseEast, c.centralMeridian, c.scale, c.originLat, c.height);
            // Left uninitialised on purpose of the check: the engine has to write NaN into every
            // output even when it refuses, since a caller that ignores the return value would
            // otherwise read leftovers.
            double n, e, h, b, l;
            g.BlhToGrid(kind, 40, 117.2, n, e);
            EXPECT_TRUE(std::isnan(n) && std::isnan(e));
            // The points from here on are ordinary ones, so the NaN must come from the system and
            // not from the input.
            g.GridToBlh(kind, 50000, 500000, b, l);
            EXPECT_TRUE(std::isnan(b) && std::isnan(l));
            g.Wgs84ToLocalGrid(40, 117.2, 50, n, e, h);
            EXPECT_TRUE(std::isnan(n) && std::isnan(e) && std::isnan(h));
            g.LocalGridToWgs84(50000, 500000, 50, b, l, h);
            EXPECT_TRUE(std::isnan(b) && std::isnan(l) && std::isnan(h));
        }
    // Blocks no transformation has: a scale that folds every point onto one, a shift past any grid.
    CGeodesy seven = System(0, true);
    // The scale is a difference from 1, so -1 gives the factor 1 + (-1) = 0.
    seven.SetSevenPar(1, 0, 0, 0, 0, 0, 0, -1);
    double x = -2.2e6, y = 4.4e6, z = 4.1e6, n, e, h;
    seven.ApplySevenPar(x, y, z);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y) && std::isnan(z));
    // The chain has to refuse too, not just the single step tried above.
    seven.Wgs84ToLocalGrid(40, 117.2, 50, n, e, h);
    EXPECT_TRUE(std::isnan(n) && std::isnan(e) && std::isnan(h));
    CGeodesy plane = System(0, false, true);
    plane.SetPlaneFourPar(1, 1e300, 0, 0, 1, 0, 0);
    plane.Wgs84ToLocalGrid(40, 117.2, 50, n, e, h);
    EXPECT_TRUE(std::isnan(n) && std::isnan(e) && std::isnan(h));
    // In the plane block the scale is the factor itself, with 1 for no change, so here 0 is the
    // value that folds the points together.
    plane.SetPlaneFourPar(1, 0, 0, 0, 0, 0, 0);
    plane.Wgs84ToLocalGrid(40, 117.2, 50, n, e, h);
    EXPECT_TRUE(std::isnan(n) && std::isnan(e) && std::isnan(h));
    CGeodesy::FitPar fit;
    // One coefficient out of range is enough to refuse, even at an ordinary grid point. The static
    // form gets its block directly, so it has to check the coefficients itself.
    fit.a[3] = 1e300;
    EXPECT_TRUE(std::isnan(CGeodesy::FitHeightAnomaly(fit, 4429626, 517079)));
}

// The solvers refuse pairs that are no points, without numbers and without
// the singular-matrix message: the caller says which pair it was.
TEST(Domain, SolversRefusePairsThatAreNoPoints) {
    // No answers are queued, because the solvers must not open a box; the last line of the test
    // checks that none was opened.
    ScriptedMessageBoxes boxes;
    for (double bad : kAbsurd) {
        SCOPED_TRACE(bad);
        CGeodesy g;
        // The parameters set before each solve act as markers: a refused solve must leave them in
        // force, so dX must still be 1 afterwards.
        g.SetSevenPar(1, 1, 2, 3, 4e-6, 5e-6, 6e-6, 7e-6);
        g.AddSevenParPair(-2.2e6, 4.4e6, 4.1e6, -2.2e6 + 10, 4.4e6, 4.1e6);
        g.AddSevenParPair(-2.21e6, 4.39e6, 4.1e6, -2.21e6 + 10, 4.39e6, 4.1e6);
        // Three pairs give nine equations for seven unknowns, so the refusal cannot be put down to
        // too few pairs.
        g.AddSevenParPair(-2.2e6, 4.4e6, bad, -2.2e6 + 10, 4.4e6, 4.11e6);
        EXPECT_EQ(g.SolveSevenPar(), 0);
        EXPECT_EQ(g.Seven().dX, 1);
        // Without this the pairs above would still be in the list. The second round puts the bad
        // value first and in x, not last and in z.
        g.ClearSevenParPairs();
        g.AddSevenParPair(bad, 0, 0, 1, 2, 3);
        EXPECT_EQ(g.SolveSevenPar(), 0);
        EXPECT_EQ(g.Seven().dX, 1);

        g.SetPlaneFourPar(1, 5, 6, 0, 1, 0, 0);
        // Two pairs give four equations for the four unknowns, which is just enough; the bad value
        // in the second pair has to be the reason for the 0.
        g.AddPlanePair(100, 200, 110, 220);
        g.AddPlanePair(bad, 300, 310, 320);
        EXPECT_EQ(g.SolvePlaneFourPar(), 0);
        EXPECT_EQ(g.Plane().northShift, 5);

        g.SetFitPar(1, 0.5, 0, 0, 0, 0, 0, 100, 200);
        g.AddHeightPair(100, 200, 50, 45);
        // Here the bad value is a height, not a position, so checking only the grid coordinates
        // would miss it.
        g.AddHeightPair(300, 250, bad, 45);
        g.AddHeightPair(200, 400, 51, 45);
        EXPECT_EQ(g.SolveFitParams(), 0);
        EXPECT_EQ(g.Fit().a[0], 0.5);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The report's cases, each as it was answered before.
TEST(Domain, TheReportedAbsurdAnswersAreNoMore) {
    CGeodesy g;
    g.SetEllipsoid(6378137.0, 298.257223563);
    g.SetProjection(0, 0, 500000, 117, 1, 0, 0);
    double b, l, n, e, x, y, z;
    g.GaussInverse(3.0e7, 500000, b, l);  // was a latitude near the south pole, its grid 4e7 m away
    EXPECT_TRUE(std::isnan(b) && std::isnan(l));
    g.GaussForward(95, 117, n, e);  // was the mirrored point
    EXPECT_TRUE(std::isnan(n) && std::isnan(e));
    g.GaussForward(1e300, 117, n, e);  // was a northing of 1.1e305
    EXPECT_TRUE(std::isnan(n) && std::isnan(e));
    g.GaussForward(0, 207, n, e);  // the singular point: was E = 1.9e153
    EXPECT_TRUE(std::isnan(n) && std::isnan(e));
    const double points[][3] = {{kInf, 0, 0}, {0, 0, kNaN}, {1e200, 0, 1e200}};  // all were B = 90
    for (const auto& p : points) {
        // x serves as the height output here, so all three results are checked.
        g.XyzToBlh(p[0], p[1], p[2], b, l, x);
        EXPECT_TRUE(std::isnan(b) && std::isnan(l) && std::isnan(x));
    }
    // The pole, a point 43 degrees across, and one on the far side of the earth are places.
    g.GaussForward(90, 117, n, e);
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(e));
    g.GaussForward(30, 160, n, e);
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(e));
    // 250 is 133 degrees from the central meridian and is still answered, while 75 degrees across
    // on the equator is refused. What counts is the distance from the meridian circle: its sine is
    // cos(30) * sin(133) = 0.63, about 39 degrees, against the full 75 on the equator. A limit on
    // the longitude difference alone would be wrong.
    g.GaussForward(30, 250, n, e);
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(e));
    g.BlhToXyz(90, 0, 0, x, y, z);
    // At the pole z is the polar semi-axis: 6378137 * (1 - 1 / 298.257223563) = 6356752.314245.
    EXPECT_NEAR(z, 6356752.314245, 1e-6);
}

}  // namespace
