/*
 * Converts one WGS-84 point into the local system, on an engine that ConvertPoint reloads from the
 * given system on each call. The source form picks the path: a plane or geocentric source may go
 * through geocentric X/Y/Z, a geodetic one goes straight to FromWgs84Geodetic. The engine holds
 * one ellipsoid at a time, so the order of SetEllipsoid calls matters: WGS-84 while the source is
 * unpacked, the system's own for the local steps. FormatConverted then turns the numbers into
 * display texts.
 */
#include "tools/calib/CoordConvert.h"

#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "geodesy/LocalHeightSteps.h"
#include "platform/base/Format.h"

#include <cmath>

void LoadConvertEngine(CGeodesy& engine, const CoordSysParams& cs)
{
    engine.Load(cs);
    // The geodetic and geocentric steps apply the block whatever its flag.
    if (!cs.nSevenPar)
        engine.SetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
}

namespace {

// Local geocentric to the target form.
void FromLocalGeocentric(CGeodesy& engine, const CoordSysParams& cs, double x, double y, double z, int kind,
                         double out[3])
{
    if (kind == kConvertGeocentric) {
        out[0] = x, out[1] = y, out[2] = z;
        return;
    }
    double b, l, h;
    // The angles come back in radians, while BlhToGrid and the output want degrees, hence the
    // factor at each use.
    engine.XyzToBlh(x, y, z, b, l, h);
    if (kind == kConvertGeodetic) {
        out[0] = b * geo::kRadToDeg, out[1] = l * geo::kRadToDeg, out[2] = h;
        return;
    }
    double north, east;
    engine.BlhToGrid(cs.nTouYin, b * geo::kRadToDeg, l * geo::kRadToDeg, north, east);
    if (cs.nDifang)
        engine.ApplyPlaneFourPar(north, east);
    // Runs after the plane block, so the height steps get the adjusted north and east.
    ApplyLocalHeightSteps(engine, cs, north, east, h);
    out[0] = north, out[1] = east, out[2] = h;
}

// WGS-84 latitude/longitude/height (degrees) to the target form.
void FromWgs84Geodetic(CGeodesy& engine, const CoordSysParams& cs, double b, double l, double h, int kind,
                       double out[3])
{
    if (kind == kConvertPlane) {
        double north, east, lh;
        engine.Wgs84ToLocalGrid(b, l, h, north, east, lh);
        ApplyLocalHeightSteps(engine, cs, north, east, lh);
        out[0] = north, out[1] = east, out[2] = lh;
        return;
    }
    double lb, ll, lh;
    engine.Wgs84ToLocalBlh(b, l, h, lb, ll, lh);
    if (kind == kConvertGeodetic) {
        out[0] = lb, out[1] = ll, out[2] = lh;
        return;
    }
    engine.BlhToXyz(lb, ll, lh, out[0], out[1], out[2]);
}

}  // namespace

bool ConvertPoint(CGeodesy& engine, const CoordSysParams& cs, int sourceKind, const double source[3], int targetKind,
                  double target[3])
{
    LoadConvertEngine(engine, cs);
    switch (sourceKind) {
    case kConvertPlane: {
        // A WGS-84 grid position: the current projection on the WGS-84 ellipsoid.
        engine.SetEllipsoid(geo::kWgs84A, geo::kWgs84InvF);
        // GridToBlh answers in radians. The given height is taken as it stands as the height above
        // the WGS-84 ellipsoid.
        double b, l, x, y, z;
        engine.GridToBlh(cs.nTouYin, source[0], source[1], b, l);
        engine.BlhToXyz(b * geo::kRadToDeg, l * geo::kRadToDeg, source[2], x, y, z);
        engine.ApplySevenPar(x, y, z);
        // The point is now in the local frame; with WGS-84 still set, the latitude, longitude and
        // grid would be worked out on the wrong ellipsoid.
        engine.SetEllipsoid(cs.szdDa, cs.szdDf);
        FromLocalGeocentric(engine, cs, x, y, z, targetKind, target);
        break;
    }
    case kConvertGeodetic: FromWgs84Geodetic(engine, cs, source[0], source[1], source[2], targetKind, target); break;
    default:
        // Geocentric to geocentric needs no ellipsoid, only the seven-parameter step.
        if (targetKind == kConvertGeocentric) {
            double x = source[0], y = source[1], z = source[2];
            engine.ApplySevenPar(x, y, z);
            target[0] = x, target[1] = y, target[2] = z;
        } else {
            // WGS-84 is set for this one step and the system's ellipsoid put back before the local
            // steps.
            engine.SetEllipsoid(geo::kWgs84A, geo::kWgs84InvF);
            double b, l, h;
            engine.XyzToBlh(source[0], source[1], source[2], b, l, h);
            engine.SetEllipsoid(cs.szdDa, cs.szdDf);
            FromWgs84Geodetic(engine, cs, b * geo::kRadToDeg, l * geo::kRadToDeg, h, targetKind, target);
        }
        break;
    }
    // One NaN or infinity among the three fails the point. The target has been written by then, so
    // a caller must test the result before using it.
    return std::isfinite(target[0]) && std::isfinite(target[1]) && std::isfinite(target[2]);
}

void FormatConverted(int kind, const double value[3], std::wstring texts[3])
{
    if (kind == kConvertGeodetic) {
        // ConvertDmsAngle takes radians, so the degrees are turned back first: 30.5 degrees is 30
        // degrees 30 minutes and shows as 30.3000000000.
        texts[0] = FormatW(L"%.10f", ConvertDmsAngle(value[0] * geo::kDegToRad, 0));
        texts[1] = FormatW(L"%.10f", ConvertDmsAngle(value[1] * geo::kDegToRad, 0));
    } else {
        texts[0] = FormatW(L"%.3lf", value[0]);
        texts[1] = FormatW(L"%.3f", value[1]);
    }
    texts[2] = FormatW(L"%.3f", value[2]);
}
