// Fuzz target over the coordinate engine's functions: a coordinate system and
// a call are made from the bytes (values near and inside the domain as often
// as raw doubles: NaN, infinities, 1e300), and three properties hold:
//   - every answer is all NaN or all finite, never an infinity or half an answer;
//   - an input outside the domain (what is no place, no grid
//     point, no system: geodesy/README.md) is answered with NaN;
//   - a finite answer well inside the domain is right: the way back returns
//     where it started.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "tests/FuzzBounds.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    double Unit() { return (Byte() * 256.0 + Byte()) / 65535.0; }  // 0..1
    double Raw() {
        uint8_t b[8] = {};
        for (uint8_t& v : b) v = Byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    // A raw double one time in four, else low + span * u.
    double Value(double low, double span) { return Byte() % 4 == 0 ? Raw() : low + span * Unit(); }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

struct System {
    double a, invF, falseNorth, falseEast, centralMeridian, scale, originLat, height;
    int kind;
    bool seven, plane;
};

bool AllNaN(std::initializer_list<double> v) {
    for (double x : v)
        if (!std::isnan(x)) return false;
    return true;
}
bool AllFinite(std::initializer_list<double> v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}
void Check(bool holds) {
    if (!holds) __builtin_trap();
}
// All NaN or all finite.
void Whole(std::initializer_list<double> v) { Check(AllNaN(v) || AllFinite(v)); }

// The domain as documented, written out again here.
bool EllipsoidIsOne(double a, double invF) { return a >= 6.0e6 && a <= 7.0e6 && invF >= 50 && std::isfinite(invF); }
bool SystemIsOne(const System& s) {
    return EllipsoidIsOne(s.a, s.invF) && s.scale >= 0.1 && s.scale <= 10 &&
           std::fabs(s.centralMeridian) <= 360 && std::fabs(s.falseNorth) <= 1e9 &&
           // Gauss-Kruger and UTM take the equator whatever the field holds
           (s.kind == 0 || s.kind == 1 || std::fabs(s.originLat) <= 90) &&
           std::fabs(s.falseEast) <= 1e9 &&
           // the stereographic kinds take no projection height
           (s.kind == 3 || s.kind == 4 || (std::isfinite(s.height) && s.height <= 1e8));
}
bool PlaceIsOne(double b, double l, double h) {
    return std::fabs(b) <= 90 + 3e-12 && std::fabs(l) <= 360 && h >= -6e6 && h <= 1e8;
}
bool GridIsOne(double n, double e) { return std::fabs(n) <= 1e9 && std::fabs(e) <= 1e9; }

// Metres on the ground between two places (degrees).
double Apart(double b0, double l0, double b1, double l1) {
    const double dl = std::remainder(l1 - l0, 360.0) * geo::kDegToRad;
    return 6.4e6 * std::hypot((b1 - b0) * geo::kDegToRad, dl * std::cos(b0 * geo::kDegToRad));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    Bytes in(data, size);
    System s;
    const uint8_t shape = in.Byte();
    s.kind = shape % 8;
    s.seven = shape & 8;
    s.plane = shape & 16;
    const bool rawSystem = shape & 32;
    static const double kAxes[][2] = {{6378245.0, 298.3}, {6378137.0, 298.257223563}, {6377397.155, 299.1528128},
                                      {6378137.0, 298.257222101}};
    const auto& axis = kAxes[in.Byte() % 4];
    s.a = rawSystem ? in.Raw() : axis[0];
    s.invF = rawSystem ? in.Raw() : axis[1];
    s.centralMeridian = in.Value(-180, 360);
    s.originLat = in.Value(-90, 180);
    s.scale = in.Byte() % 4 == 0 ? in.Raw() : 0.9996 + 0.0004 * in.Unit();
    s.falseNorth = in.Value(-1e7, 2e7);
    s.falseEast = in.Value(0, 1e6);
    s.height = in.Byte() % 2 ? 0.0 : in.Value(-100, 5000);
    CGeodesy g;
    g.SetEllipsoid(s.a, s.invF);
    g.SetProjection(s.kind, s.falseNorth, s.falseEast, s.centralMeridian, s.scale, s.originLat, s.height);
    g.SetSevenPar(s.seven, in.Value(-200, 400), in.Value(-200, 400), in.Value(-200, 400), in.Value(-3e-5, 6e-5),
                  in.Value(-3e-5, 6e-5), in.Value(-3e-5, 6e-5), in.Value(-2e-5, 4e-5));
    g.SetPlaneFourPar(s.plane, in.Value(-100, 200), in.Value(-100, 200), in.Value(-1e-3, 2e-3), in.Value(0.999, 0.002),
                      in.Value(0, 5e6), in.Value(0, 1e6));
    const bool system = SystemIsOne(s);
    const bool stereo = s.kind == 3 || s.kind == 4;

    // A place near the system's origin, or any.
    const double b = in.Value(-95, 190), l = s.centralMeridian + in.Value(-100, 200), h = in.Value(-1000, 10000);
    const double origin = s.kind == 0 || s.kind == 1 ? 0 : s.originLat;
    const bool inside = std::fabs(b) <= 89 && std::fabs(l) <= 360 && std::fabs(h) <= 1e4 &&
                        (stereo ? Apart(origin, s.centralMeridian, b, l) < 5e6
                                : std::fabs(std::remainder(l - s.centralMeridian, 360.0)) < 45);
    switch (in.Byte() % 6) {
        case 0: {  // geodetic to grid and back
            double n, e, bb, ll;
            const int r = g.BlhToGrid(s.kind, b, l, n, e);
            Whole({n, e});
            Check((r == 1) == std::isfinite(n));
            if (!system || !PlaceIsOne(b, l, 0)) Check(AllNaN({n, e}));
            if (std::isfinite(n) && inside && system) {
                Check(g.GridToBlh(s.kind, n, e, bb, ll) == 1);
                Check(Apart(b, l, bb * geo::kRadToDeg, ll * geo::kRadToDeg) < 1e-5);
            }
            break;
        }
        case 1: {  // grid to geodetic and back
            const double n = s.falseNorth + in.Value(-3e7, 6e7), e = s.falseEast + in.Value(-1e7, 2e7);
            double bb, ll, n2, e2;
            const int r = g.GridToBlh(s.kind, n, e, bb, ll);
            Whole({bb, ll});
            Check((r == 1) == std::isfinite(bb));
            if (!system || !GridIsOne(n, e)) Check(AllNaN({bb, ll}));
            if (std::isfinite(bb)) {
                // A finite answer is a place, and within the series' reach it is the grid point's own.
                Check(std::fabs(bb) <= M_PI / 2 + 1e-12);
                const double bd = bb * geo::kRadToDeg, ld = ll * geo::kRadToDeg;
                const bool near = std::fabs(bd) <= 89 && (stereo ? Apart(origin, s.centralMeridian, bd, ld) < 5e6
                                                                 : std::fabs(std::remainder(ld - s.centralMeridian, 360.0)) < 45);
                if (near && std::fabs(ld) <= 360) {
                    Check(g.BlhToGrid(s.kind, bd, ld, n2, e2) == 1);
                    Check(std::hypot(n2 - n, e2 - e) < 1e-5 * (1 + s.scale));
                }
            }
            break;
        }
        case 2: {  // the whole way, WGS-84 to the grid and back
            double n, e, lh, bb, ll, hh;
            g.Wgs84ToLocalGrid(b, l, h, n, e, lh);
            Whole({n, e, lh});
            if (!system || !PlaceIsOne(b, l, h)) Check(AllNaN({n, e, lh}));
            if (std::isfinite(n) && inside && system) {
                g.LocalGridToWgs84(n, e, lh, bb, ll, hh);
                Check(AllFinite({bb, ll, hh}));
                Check(Apart(b, l, bb, ll) < 1e-5 && std::fabs(hh - h) < 1e-5);
            }
            break;
        }
        case 3: {  // geodetic and geocentric
            double x, y, z, bb, ll, hh;
            g.BlhToXyz(b, l, h, x, y, z);
            Whole({x, y, z});
            if (!EllipsoidIsOne(s.a, s.invF) || !PlaceIsOne(b, l, h)) Check(AllNaN({x, y, z}));
            if (std::isfinite(x) && inside) {
                g.XyzToBlh(x, y, z, bb, ll, hh);
                Check(Apart(b, l, bb * geo::kRadToDeg, ll * geo::kRadToDeg) < 1e-5 && std::fabs(hh - h) < 1e-5);
            }
            const double rx = in.Value(-7e6, 1.4e7), ry = in.Value(-7e6, 1.4e7), rz = in.Value(-7e6, 1.4e7);
            g.XyzToBlh(rx, ry, rz, bb, ll, hh);
            Whole({bb, ll, hh});
            if (!EllipsoidIsOne(s.a, s.invF) || !(std::fabs(rx) <= 1.2e8 && std::fabs(ry) <= 1.2e8 && std::fabs(rz) <= 1.2e8))
                Check(AllNaN({bb, ll, hh}));
            if (std::isfinite(bb)) Check(PlaceIsOne(bb * geo::kRadToDeg, ll * geo::kRadToDeg, hh));
            break;
        }
        case 4: {  // the transformations on their own
            double x = in.Value(-7e6, 1.4e7), y = in.Value(-7e6, 1.4e7), z = in.Value(-7e6, 1.4e7);
            const bool geocentric = std::fabs(x) <= 1.2e8 && std::fabs(y) <= 1.2e8 && std::fabs(z) <= 1.2e8;
            g.ApplySevenPar(x, y, z);
            Whole({x, y, z});
            if (!geocentric) Check(AllNaN({x, y, z}));
            double n = in.Value(-1e7, 2e7), e = in.Value(0, 1e6);
            const bool grid = GridIsOne(n, e);
            g.ApplyPlaneFourPar(n, e);
            Whole({n, e});
            if (!grid) Check(AllNaN({n, e}));
            const double zeta = g.FitHeightAnomaly(n, e);
            if (!grid) Check(std::isnan(zeta));
            CGeodesy::VerticalBlock v;
            v.used = 1;
            v.add = in.Value(-10, 20);
            v.northSlope = in.Value(-1e-4, 2e-4);
            v.eastSlope = in.Value(-1e-4, 2e-4);
            v.originNorth = in.Value(-1e7, 2e7);
            v.originEast = in.Value(0, 1e6);
            const double adjusted = CGeodesy::ApplyVerticalAdjust(v, n, e, h, in.Byte() % 2);
            if (!grid || !PlaceIsOne(0, 0, h)) Check(std::isnan(adjusted));
            if (!std::isnan(adjusted)) Check(std::isfinite(adjusted));
            break;
        }
        default: {  // the meridian arc and its footpoint
            const double lat = in.Value(-1.6, 3.2), f = in.Byte() % 4 == 0 ? in.Raw() : 1 / s.invF;
            const double arc = g.MeridianArc(f, lat);
            Whole({arc});
            const bool arcSystem = EllipsoidIsOne(s.a, 1 / f) && std::isfinite(s.height) && s.height <= 1e8;
            if (!(std::fabs(lat) <= M_PI / 2) || !arcSystem) Check(std::isnan(arc));
            if (std::isfinite(arc)) {
                const double back = g.FootpointLatitude(f, arc, lat);
                Check(std::isfinite(back) && std::fabs(back - lat) * 6.4e6 < 1e-5);
            }
            break;
        }
    }
    return 0;
}
