#include "geodesy/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geodesy/CoordSysParams.h"
#include "geodesy/FusedMultiplyAdd.h"
#include "geodesy/GeoConstants.h"
#include "geodesy/GeoDomain.h"
#include "geodesy/KruegerSeries.h"
#include "geodesy/SmallArgumentSeries.h"

using namespace geo;

namespace {

// The series and constants of the last two ellipsoids, kept: the fix road
// switches between WGS-84 and the local ellipsoid on every point.
struct Ellipsoid {
    double e2 = 0;
    double minorOverMajor = 0, e2Second = 0;  // b / a = sqrt(1 - e2), and e'2 = e2 / (1 - e2)
    geo::KruegerSeries tm;
    constexpr Ellipsoid() = default;
    explicit Ellipsoid(double invF)
        : e2((2.0 - 1.0 / invF) / invF), minorOverMajor(std::sqrt(1 - e2)), e2Second(e2 / (1 - e2)), tm(invF) {}
};

const Ellipsoid& EllipsoidFor(double invF) {
    struct Slot {
        double invF;
        Ellipsoid ellipsoid;
    };
    // Constant-initialised, so reaching them needs no guard on every call.
    constinit thread_local Slot slots[2] = {{NAN, Ellipsoid()}, {NAN, Ellipsoid()}};
    constinit thread_local int next = 0;
    if (slots[0].invF == invF) return slots[0].ellipsoid;
    if (slots[1].invF == invF) return slots[1].ellipsoid;
    Slot& s = slots[next];
    next ^= 1;
    s.invF = invF;
    s.ellipsoid = Ellipsoid(invF);
    return s.ellipsoid;
}

constexpr int kMaxGeocentricPasses = 20;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = M_PI / 2;
// Krüger's series drift from the exact projection far across the meridian:
// 0.1 µm at eta 1 (in units of the rectifying radius), a micrometre at 1.15,
// 0.2 mm at 1.5, 5 mm at 1.75 (against GeographicLib's exact transverse
// Mercator). Their reach is decided on the sphere's eta' (kSeriesMaxEtaPrime,
// 1.5; eta' and eta differ by under 0.01 there); the grid's eta is only held
// below this, so that the series are never summed on wild arguments. The
// singular points on the equator 90 degrees from the meridian lie at infinity.
// Along the meridian the grid reaches round the earth: |xi| up to pi, the far
// side beyond the poles.
constexpr double kMaxEta = 1.55;

// Geodetic (radians) to geocentric on the ellipsoid of axis a and eccentricity squared e2.
inline void Geocentric(double a, double e2, double b, double l, double h, double& x, double& y, double& z) {
    const double sb = std::sin(b), cb = std::cos(b);
    const double n = a / std::sqrt(1 - e2 * sb * sb);
    x = (n + h) * cb * std::cos(l);
    y = (n + h) * cb * std::sin(l);
    z = (n * (1 - e2) + h) * sb;
}

// Geocentric to geodetic by Bowring's formula twice, for a point at least half
// the axis a from the centre (p from the axis, z along it): the first step, from
// the direction of the point itself, is within about 1e-10 of the latitude, and
// the second at the rounding of the coordinates for any height from far inside
// the earth to beyond the satellites. Gives tan, sin and cos of the latitude
// and the height; false on the axis itself, where tan is infinite.
// Each step is tan B = (z + e'2 b sin^3 u) / (p - e2 a cos^3 u) with sin u and
// cos u known up to one positive factor k (the first z a and p b, the second
// tan u and 1): multiplied through by k^3 it takes one division and one root.
inline bool TwiceBowring(double a, const Ellipsoid& el, double p, double z, double& t, double& sb, double& cb,
                         double& h) {
    const double e2 = el.e2, ba = el.minorOverMajor, b = a * ba, ep2 = el.e2Second;
    const double za = z * a, pb = p * b, k2 = za * za + pb * pb, k3 = k2 * std::sqrt(k2);
    t = (z * k3 + ep2 * b * (za * za * za)) / (p * k3 - e2 * a * (pb * pb * pb));
    const double tu = ba * t, w = 1 + tu * tu, w3 = w * std::sqrt(w);
    t = (z * w3 + ep2 * b * (tu * tu * tu)) / (p * w3 - e2 * a);
    if (!std::isfinite(t * t)) return false;
    cb = 1 / std::sqrt(1 + t * t);
    sb = t * cb;
    h = p * cb + z * sb - a * std::sqrt(1 - e2 * sb * sb);
    return true;
}
// asin of a small sine, |s| < kSmallSine (an angle under 25 km on the ground):
// the first term left out is under 1e-25 of it.
constexpr double kSmallSine = 0.004;
inline double AsinOfSmall(double s) {
    const double s2 = s * s;
    return s + s * s2 * (1.0 / 6 + s2 * (3.0 / 40 + s2 * (5.0 / 112 + s2 * (35.0 / 1152))));
}

// Geocentric to geodetic on the ellipsoid of axis a for a point near one whose
// latitude b0 and longitude l0 are known with their sines and cosines (the
// same place on another datum, metres away): the answer is b0 and l0 moved by
// small angles, taken from their sines without an arctangent of the whole
// latitude or longitude. False, with nothing written, where the general way
// serves: within half the axis of the centre, on the axis, or farther off.
inline bool GeodeticNear(double a, const Ellipsoid& el, double x, double y, double z, double b0, double sinB0,
                         double cosB0, double l0, double sinL0, double cosL0, double& b, double& l, double& h) {
    const double p2 = x * x + y * y, p = std::sqrt(p2);
    if (!(p2 + z * z > 0.25 * a * a) || !(p > 0)) return false;
    double t, sb, cb, height;
    if (!TwiceBowring(a, el, p, z, t, sb, cb, height)) return false;
    const double sinDb = sb * cosB0 - cb * sinB0, cosDb = cb * cosB0 + sb * sinB0;
    const double sinDl = (y * cosL0 - x * sinL0) / p, cosDl = x * cosL0 + y * sinL0;
    if (!(std::fabs(sinDb) < kSmallSine && std::fabs(sinDl) < kSmallSine && cosDb > 0 && cosDl > 0)) return false;
    b = b0 + AsinOfSmall(sinDb);
    l = l0 + AsinOfSmall(sinDl);
    if (l > M_PI) l -= 2 * M_PI;  // within the turn atan2 gives
    else if (l < -M_PI) l += 2 * M_PI;
    h = height;
    return true;
}

// With a projection height the axis follows the latitude being sought; each
// pass gains about six digits of it.
constexpr int kMaxHeightPasses = 6;

// The inverse of m by the adjugate; m is a rotation-and-scale matrix near the identity.
void InvertThreeByThree(const double m[3][3], double inv[3][3]) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const double adj[3][3] = {
        {c00, m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][1] * m[1][2] - m[0][2] * m[1][1]},
        {c01, m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2]},
        {c02, m[0][1] * m[2][0] - m[0][0] * m[2][1], m[0][0] * m[1][1] - m[0][1] * m[1][0]},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i][j] = adj[i][j] / det;
}

}  // namespace

CGeodesy::CGeodesy() : m_a(kWgs84A), m_invF(kWgs84InvF) {}
CGeodesy::~CGeodesy() = default;

void CGeodesy::SetEllipsoid(double a, double invF) {
    m_a = a;
    m_invF = invF;
    m_gaussCurrent = false;
}

void CGeodesy::SetProjection(int32_t kind, double falseNorth, double falseEast, double centralMeridianDeg,
                             double scale, double originLatDeg, double projHeight) {
    m_gaussKey[0] = kNaN;  // the offsets are not in the key: make the constants again
    m_gaussCurrent = false;
    m_kind = kind;
    m_falseNorth = falseNorth;
    m_falseEast = falseEast;
    m_centralMeridian = centralMeridianDeg;
    m_scale = scale;
    m_originLat = OriginLatitudeInUse(kind, originLatDeg);
    m_projHeight = projHeight;
}

void CGeodesy::SetPlaneFourPar(int32_t used, double northShift, double eastShift, double rotation, double scale,
                               double originNorth, double originEast) {
    m_plane = {used, scale, rotation, northShift, eastShift, originNorth, originEast};
}

void CGeodesy::SetSevenPar(int32_t used, double dX, double dY, double dZ, double wx, double wy, double wz,
                           double dK) {
    m_seven = {used, dX, dY, dZ, wx, wy, wz, dK};
}

void CGeodesy::SetFitPar(int32_t mode, double a0, double a1, double a2, double a3, double a4, double a5,
                         double n0, double e0) {
    m_fit.mode = mode;
    m_fit.a[0] = a0;
    m_fit.a[1] = a1;
    m_fit.a[2] = a2;
    m_fit.a[3] = a3;
    m_fit.a[4] = a4;
    m_fit.a[5] = a5;
    m_fit.n0 = n0;
    m_fit.e0 = e0;
}

void CGeodesy::SetCorrectPar(int32_t used, double north, double east, double height) {
    m_correct = {used, north, east, height};
}

void CGeodesy::Load(const CoordSysParams& cs) {
    SetEllipsoid(cs.szdDa, cs.szdDf);
    SetProjection(cs.nTouYin, cs.szlTx, cs.szlTy, cs.szdCenter, cs.szdTk, cs.szdProjectLat, cs.szdTHigh);
    SetPlaneFourPar(cs.nDifang, cs.szdCx1, cs.szdCy1, cs.szdCa1, cs.szdCk1, cs.PlaneOrgx, cs.PlaneOrgy);
    SetSevenPar(cs.nSevenPar, cs.szddx, cs.szddy, cs.szddz, cs.szdWx, cs.szdWy, cs.szdWz, cs.szddK);
    SetFitPar(cs.nNiheMode, cs.szdNiheA0, cs.szdNiheA1, cs.szdNiheA2, cs.szdNiheA3, cs.szdNiheA4, cs.szdNiheA5,
              cs.szdNiheX0, cs.szdNiheY0);
    SetCorrectPar(cs.UseNum, cs.szdCorrectX, cs.szdCorrectY, cs.szdCorrectH);
}

void CGeodesy::BlhToXyz(double bDeg, double lDeg, double h, double& x, double& y, double& z) const {
    if (!(IsPlace(bDeg, lDeg) && IsHeight(h) && IsEllipsoid(m_a, m_invF))) return Refuse(x, y, z);
    Geocentric(m_a, EllipsoidFor(m_invF).e2, bDeg * kDegToRad, lDeg * kDegToRad, h, x, y, z);
}

void CGeodesy::XyzToBlh(double x, double y, double z, double& bRad, double& lRad, double& h) const {
    if (!(IsGeocentric(x, y, z) && IsEllipsoid(m_a, m_invF))) return Refuse(bRad, lRad, h);
    GeodeticOf(x, y, z, bRad, lRad, h);
    // A point deeper than any place, or higher, is none.
    if (!IsHeight(h)) Refuse(bRad, lRad, h);
}

GEO_PER_POINT void CGeodesy::GeodeticOf(double x, double y, double z, double& bRad, double& lRad, double& h) const {
    const Ellipsoid& el = EllipsoidFor(m_invF);
    const double e2 = el.e2;
    const double p = std::sqrt(x * x + y * y);
    if (p == 0 && z == 0) {
        // The geocentre has no latitude: say so instead of iterating on 0/0.
        return Refuse(bRad, lRad, h);
    }
    lRad = std::atan2(y, x);
    if (p == 0) {
        bRad = std::copysign(kPi / 2, z);
        const double n = m_a / std::sqrt(1 - e2);
        h = std::fabs(z) - (1 - e2) * n;
        return;
    }
    const double r2 = x * x + y * y + z * z;
    if (r2 > 0.25 * m_a * m_a) {
        // Below half the axis from the centre Bowring's denominator may
        // vanish, and the iteration after serves.
        double t, sb, cb;
        if (TwiceBowring(m_a, el, p, z, t, sb, cb, h)) {
            bRad = std::atan(t);
            return;
        }
        // Closer to the axis than any survey reaches: the pole.
        bRad = std::copysign(kPi / 2, z);
        h = std::fabs(z) - m_a * std::sqrt(1 - e2);
        return;
    }
    // The iteration B' = atan(Z / p / (1 - e² N / (N + h))) carried on tan B,
    // so that a pass needs square roots only; sin B and cos B follow from it.
    // On the equatorial plane Z / sin B is 0/0 and the cosine form is used.
    const double zp = z / p;
    const double r = std::sqrt(r2);
    auto heightAt = [&](double sb, double cb, double n) {
        if (sb == 0) return p / cb - n;
        return z / sb - (1 - e2) * n;
    };
    const double h0 = r - m_a;
    // The iteration starts from Bowring's latitude, already within about 1e-10
    // of the point it converges to for heights on and near the earth, so two
    // passes meet its stopping rule instead of five; the point is the same.
    const double b = m_a * std::sqrt(1 - e2);
    const double q = 1 / std::hypot(z * m_a, p * b), su = z * m_a * q, cu = p * b * q;
    double t = (z + e2 / (1 - e2) * b * su * su * su) / (p - e2 * m_a * cu * cu * cu);
    if (!std::isfinite(t)) t = zp / (1 - e2 * m_a / (h0 + m_a));
    double hPrev = h0;
    for (int pass = 0; pass < kMaxGeocentricPasses; ++pass) {
        const double c2 = 1 / (1 + t * t), cb = std::sqrt(c2), sb = t * cb;
        const double n = m_a / std::sqrt(1 - e2 * sb * sb);
        const double hNew = heightAt(sb, cb, n);
        const double tNew = zp / (1 - e2 * n / (n + hNew));
        // |ΔB| from |Δtan B| through dB = cos²B · d(tan B).
        const bool done = std::fabs(tNew - t) * c2 <= 1e-11 && std::fabs(hPrev - hNew) <= 1e-5;
        t = tNew;
        hPrev = hNew;
        if (done) break;
    }
    const double cb = 1 / std::sqrt(1 + t * t), sb = t * cb;
    const double n = m_a / std::sqrt(1 - e2 * sb * sb);
    bRad = std::atan(t);
    h = heightAt(sb, cb, n);
}

// The semi-major axis enlarged to the projection surface at a latitude.
double CGeodesy::ScaledAxis(double e2, double latRad) const {
    if (m_projHeight > 1e-6) {
        const double s = std::sin(latRad);
        return m_a + m_projHeight * (1 - e2 * s * s) / std::sqrt(1 - e2);
    }
    return m_a;
}

// The meridian arc is the transverse Mercator's northing on the central
// meridian, so it is computed by the same series as every grid point.
double CGeodesy::ArcAt(double invF, double bRad) const {
    const Ellipsoid& el = EllipsoidFor(invF);
    double xi, eta;
    el.tm.Forward(std::sin(bRad), std::cos(bRad), 0.0, 1.0, xi, eta);
    return ScaledAxis(el.e2, bRad) * el.tm.rectifying * xi;
}

double CGeodesy::MeridianArc(double f, double bRad) const {
    if (!(std::fabs(bRad) <= kHalfPi && IsEllipsoid(m_a, 1.0 / f) && HeightIsUsable())) return kNaN;
    return ArcAt(1.0 / f, bRad);
}

double CGeodesy::FootpointLatitude(double f, double arc, double heightTermLatRad) const {
    if (!(std::fabs(heightTermLatRad) <= kHalfPi && IsEllipsoid(m_a, 1.0 / f) && HeightIsUsable())) return kNaN;
    const Ellipsoid& el = EllipsoidFor(1.0 / f);
    const double xi = arc / (ScaledAxis(el.e2, heightTermLatRad) * el.tm.rectifying);
    // An arc longer than the quarter meridian ends beyond the pole.
    if (!(std::fabs(xi) <= kHalfPi)) return kNaN;
    double b, l;
    el.tm.Inverse(xi, 0.0, b, l);
    return b;
}

void CGeodesy::MakeGaussConstants() const {
    const double key[6] = {m_a, m_invF, m_originLat, m_projHeight, m_scale, m_centralMeridian};
    std::copy(key, key + 6, m_gaussKey);
    // A system the projection cannot mean gives NaN at every point: the
    // factors below carry it into every grid and latitude.
    m_gaussValid = IsEllipsoid(m_a, m_invF) && IsScale(m_scale) &&
                   std::fabs(m_centralMeridian) <= kMaxLongitudeDeg && std::fabs(m_originLat) <= kMaxLatitudeDeg &&
                   HeightIsUsable() && IsGrid(m_falseNorth, m_falseEast);
    if (!m_gaussValid) {
        m_originArc = m_gridPerUnit = m_unitPerGrid = m_originArcUnits = kNaN;
        return;
    }
    m_meridianSin = std::sin(m_centralMeridian * kDegToRad);
    m_meridianCos = std::cos(m_centralMeridian * kDegToRad);
    const double radius = ScaledAxis(EllipsoidFor(m_invF).e2, 0.0) * EllipsoidFor(m_invF).tm.rectifying;
    m_originArc = ArcAt(m_invF, m_originLat * kDegToRad);
    m_gridPerUnit = m_scale * radius;
    m_unitPerGrid = 1 / m_gridPerUnit;
    m_originArcUnits = m_originArc / radius;
}

// A longitude from the central meridian, in degrees, more than half a turn
// either way taken to within half a turn (exactly): a point across the
// antimeridian would otherwise carry a whole turn of the engine's pi into its
// radians, a micrometre at the equator. Half a turn from GaussInverse comes
// back as 180 degrees and a few 1e-12: such a longitude stays as it is, so
// that it comes back to its own grid.
static double HalfTurnDeg(double d) { return std::fabs(d) > 180 + 1e-9 ? std::remainder(d, 360.0) : d; }

// cos 0.1: within 0.1 of the central meridian the series serve alone.
constexpr double kNearMeridianCos = 0.99500416527802582;

// Inline in both callers: a call of its own cost a tenth of the forward.
[[gnu::always_inline]] inline void CGeodesy::GaussOfTrig(double b, double sinB, double cosB, double sinW,
                                                         double cosW, double versW, double& north,
                                                         double& east) const {
    const KruegerSeries& tm = EllipsoidFor(m_invF).tm;
    double xi, eta;
    if (tm.toConformal.holds && cosW > kNearMeridianCos) {
        tm.ForwardNear(b, sinB, cosB, sinW, cosW, versW, xi, eta);
    } else {
        tm.Forward(sinB, cosB, sinW, cosW, xi, eta);
        // The singular points on the equator and their surroundings lie
        // beyond the reach of the series: no grid there (NaN from the series).
        if (!(std::fabs(eta) <= kMaxEta)) return Refuse(north, east);
    }
    GridOfSeries(b, xi, eta, north, east);
}

[[gnu::always_inline]] inline void CGeodesy::GridOfSeries(double b, double xi, double eta, double& north,
                                                          double& east) const {
    if (m_projHeight > 1e-6) {
        if (!m_gaussValid) return Refuse(north, east);
        const Ellipsoid& el = EllipsoidFor(m_invF);
        const double radius = ScaledAxis(el.e2, b) * el.tm.rectifying;
        north = m_scale * (radius * xi - m_originArc) + m_falseNorth;
        east = m_scale * radius * eta + m_falseEast;
        return;
    }
    north = m_gridPerUnit * xi - m_scale * m_originArc + m_falseNorth;
    east = m_gridPerUnit * eta + m_falseEast;
}

void CGeodesy::GaussForward(double bDeg, double lDeg, double& north, double& east) const {
    RefreshGaussConstants();
    if (!IsPlace(bDeg, lDeg)) return Refuse(north, east);
    const double b = bDeg * kDegToRad;
    const double w = HalfTurnDeg(lDeg - m_centralMeridian) * kDegToRad;
    double sinB, cosB;
    ::sincos(b, &sinB, &cosB);
    const KruegerSeries& tm = EllipsoidFor(m_invF).tm;
    if (std::fabs(w) < 0.1 && tm.toConformal.holds) {
        double xi, eta;
        tm.ForwardNearOfAngle(b, sinB, cosB, w, xi, eta);
        return GridOfSeries(b, xi, eta, north, east);
    }
    double sinW, cosW;
    ::sincos(w, &sinW, &cosW);
    // 1 - cos w as sin^2 w / (1 + cos w): from the cosine it would lose its leading digits.
    GaussOfTrig(b, sinB, cosB, sinW, cosW, sinW * sinW / (1 + cosW), north, east);
}


// Without a projection height one pass of the series is the inverse. With one,
// the grid is the plain projection enlarged by the axis at the latitude being
// sought, so the latitude is found again with the axis it gives, until it
// stands still.
void CGeodesy::GaussInverse(double north, double east, double& bRad, double& lRad) const {
    RefreshGaussConstants();
    const Ellipsoid& el = EllipsoidFor(m_invF);
    double b = 0, l = 0;
    if (!(m_projHeight > 1e-6)) {
        // One product per coordinate instead of two quotients in a row.
        const double xi = (north - m_falseNorth) * m_unitPerGrid + m_originArcUnits,
                     eta = (east - m_falseEast) * m_unitPerGrid;
        // Past the far side of the earth, or farther across than the series reach: no place.
        if (!(std::fabs(xi) <= M_PI && std::fabs(eta) <= kMaxEta)) return Refuse(bRad, lRad);
        el.tm.Inverse(xi, eta, b, l);
    } else {
        if (!m_gaussValid) return Refuse(bRad, lRad);
        const double y = (north - m_falseNorth) / m_scale + m_originArc;
        const double x = (east - m_falseEast) / m_scale;
        double radius = ScaledAxis(el.e2, 0.0) * el.tm.rectifying;
        for (int pass = 0; pass < kMaxHeightPasses; ++pass) {
            const double before = b;
            if (!(std::fabs(y / radius) <= M_PI && std::fabs(x / radius) <= kMaxEta)) return Refuse(bRad, lRad);
            el.tm.Inverse(y / radius, x / radius, b, l);
            if (pass > 0 && !(std::fabs(b - before) > 1e-15)) break;
            radius = ScaledAxis(el.e2, b) * el.tm.rectifying;
        }
    }
    bRad = b;
    lRad = m_centralMeridian * kDegToRad + l;
}

void CGeodesy::MakePlaneTrig() const {
    m_planeCos = std::cos(m_plane.rotation);
    m_planeSin = std::sin(m_plane.rotation);
    m_planeTrigKey = m_plane.rotation;
}

StereoParams CGeodesy::StereoParamsFor() const {
    StereoParams p;
    p.a = m_a;
    p.invF = m_invF;
    p.centralMeridian = m_centralMeridian * kDegToRad;
    p.originLat = m_originLat * kDegToRad;
    p.falseNorth = m_falseNorth;
    p.falseEast = m_falseEast;
    p.k0 = m_scale;
    return p;
}

// 1 with the grid, 0 with NaN where the point has none.
int CGeodesy::BlhToGrid(int32_t kind, double bDeg, double lDeg, double& north, double& east) const {
    if (kind == 3 || kind == 4) {
        // Checked in degrees: the engine's radians of 90 degrees fall short of pi / 2.
        if (!IsPlace(bDeg, lDeg)) {
            Refuse(north, east);
            return 0;
        }
        return m_stereo.Forward(kind - 3, StereoParamsFor(), bDeg * kDegToRad, lDeg * kDegToRad, north, east) ? 1 : 0;
    }
    GaussForward(bDeg, lDeg, north, east);
    return std::isnan(north) ? 0 : 1;
}

// 1 with the latitude and longitude, 0 with NaN where the grid point is no place.
int CGeodesy::GridToBlh(int32_t kind, double north, double east, double& bRad, double& lRad) const {
    if (kind == 3 || kind == 4) return m_stereo.Inverse(kind - 3, StereoParamsFor(), north, east, lRad, bRad) ? 1 : 0;
    GaussInverse(north, east, bRad, lRad);
    return std::isnan(bRad) ? 0 : 1;
}

// NaN, all three, where any step refused: BlhToXyz, the seven parameters and
// XyzToBlh each refuse what is no place.
void CGeodesy::Wgs84ToLocalBlh(double bDeg, double lDeg, double h, double& lbDeg, double& llDeg, double& lh) {
    m_savedA = m_a;
    m_savedInvF = m_invF;
    SetEllipsoid(kWgs84A, kWgs84InvF);
    double x, y, z;
    BlhToXyz(bDeg, lDeg, h, x, y, z);
    ApplySevenPar(x, y, z);
    SetEllipsoid(m_savedA, m_savedInvF);
    double b, l;
    XyzToBlh(x, y, z, b, l, lh);
    lbDeg = b * kRadToDeg;
    llDeg = l * kRadToDeg;
}

void CGeodesy::Wgs84ToLocalGrid(double bDeg, double lDeg, double h, double& north, double& east, double& lh) {
    // The latitude and longitude are the projection's to check.
    if (!IsHeight(h)) return Refuse(north, east, lh);
    if (!(m_seven.used && m_kind != 3 && m_kind != 4 && ShiftedToGauss(bDeg, lDeg, h, north, east, lh))) {
        double b = bDeg, l = lDeg;
        lh = h;
        if (m_seven.used) Wgs84ToLocalBlh(bDeg, lDeg, h, b, l, lh);
        if (m_kind == 3 || m_kind == 4)
            BlhToGrid(m_kind, b, l, north, east);
        else
            GaussForward(b, l, north, east);
    }
    if (m_plane.used) ApplyPlaneFourPar(north, east);
    if (std::isnan(north) || std::isnan(lh)) Refuse(north, east, lh);
}

// The seven parameters and the transverse Mercator in one: the local
// geodetic latitude is used as its tangent, sine and cosine as Bowring's
// formula gives them, and the longitude from the central meridian as its sine
// and cosine, the geocentric point turned by the meridian, so no angle goes
// through degrees and back and no longitude's arctangent is taken. False, with
// nothing written, for a point within half the axis of the centre or on the
// axis: the way through XyzToBlh serves them.
bool CGeodesy::ShiftedToGauss(double bDeg, double lDeg, double h, double& north, double& east, double& lh) const {
    if (!IsPlace(bDeg, lDeg)) return false;
    double x, y, z;
    Geocentric(kWgs84A, EllipsoidFor(kWgs84InvF).e2, bDeg * kDegToRad, lDeg * kDegToRad, h, x, y, z);
    ApplySevenPar(x, y, z);
    const double p2 = x * x + y * y, p = std::sqrt(p2);
    if (!(p2 + z * z > 0.25 * m_a * m_a) || !(p > 0)) return false;
    double t, sinB, cosB, height;
    if (!TwiceBowring(m_a, EllipsoidFor(m_invF), p, z, t, sinB, cosB, height)) return false;
    RefreshGaussConstants();
    const double cosW = (x * m_meridianCos + y * m_meridianSin) / p, sinW = (y * m_meridianCos - x * m_meridianSin) / p;
    // 1 - cos w as sin^2 w / (1 + cos w): from the cosine it would lose its leading digits.
    GaussOfTrig(std::atan(t), sinB, cosB, sinW, cosW, sinW * sinW / (1 + cosW), north, east);
    lh = height;
    return true;
}

void CGeodesy::LocalGridToWgs84(double north, double east, double lh, double& bDeg, double& lDeg, double& h) {
    if (!(IsGrid(north, east) && IsHeight(lh)) || (m_plane.used && !PlaneIsUsable())) return Refuse(bDeg, lDeg, h);
    if (m_plane.used) {
        // Undo the similarity: rotate back by -θ and divide by K about the origin.
        RefreshPlaneTrig();
        const double c = m_planeCos, s = m_planeSin;
        const double dn = (north - m_plane.northShift - m_plane.originNorth) / m_plane.k;
        const double de = (east - m_plane.eastShift - m_plane.originEast) / m_plane.k;
        north = m_plane.originNorth + dn * c + de * s;
        east = m_plane.originEast + de * c - dn * s;
    }
    double b, l, x, y, z;
    // The local latitude and longitude with their sines and cosines, where the
    // transverse Mercator gives them: the WGS-84 answer is found near them.
    bool local = false;
    double sinB = 0, cosB = 1, localL = 0, sinL = 0, cosL = 1;
    if (m_seven.used && m_kind != 3 && m_kind != 4 && !(m_projHeight > 1e-6)) {
        // The latitude and the longitude from the central meridian come with
        // their sines and cosines, so the geocentric point is turned by the
        // meridian instead of taking them again, and the latitude stays in
        // radians.
        RefreshGaussConstants();
        const Ellipsoid& el = EllipsoidFor(m_invF);
        double lam, sinW, cosW;
        const double xi = (north - m_falseNorth) * m_unitPerGrid + m_originArcUnits,
                     eta = (east - m_falseEast) * m_unitPerGrid;
        if (!(std::fabs(xi) <= M_PI && std::fabs(eta) <= kMaxEta)) return Refuse(bDeg, lDeg, h);
        el.tm.Inverse(xi, eta, b, lam, sinB, cosB, sinW, cosW);
        const double n = m_a / std::sqrt(1 - el.e2 * sinB * sinB), r = (n + lh) * cosB;
        cosL = m_meridianCos * cosW - m_meridianSin * sinW;
        sinL = m_meridianSin * cosW + m_meridianCos * sinW;
        x = r * cosL;
        y = r * sinL;
        z = (n * (1 - el.e2) + lh) * sinB;
        localL = m_centralMeridian * kDegToRad + lam;
        local = true;
    } else {
        // The transverse Mercator straight to its inverse: every fix passes here.
        if (m_kind == 3 || m_kind == 4)
            GridToBlh(m_kind, north, east, b, l);
        else
            GaussInverse(north, east, b, l);
        if (std::isnan(b)) return Refuse(bDeg, lDeg, h);
        if (!m_seven.used) {
            bDeg = b * kRadToDeg;
            lDeg = l * kRadToDeg;
            h = lh;
            return;
        }
        BlhToXyz(b * kRadToDeg, l * kRadToDeg, lh, x, y, z);
    }
    // The seven-parameter step is linear, M·p + shift = q: solve it exactly,
    // by the inverse of M, which changes only with the parameters.
    const double key[4] = {m_seven.wx, m_seven.wy, m_seven.wz, m_seven.dK};
    if (!std::equal(key, key + 4, m_sevenInverseKey)) {
        const double k = 1 + m_seven.dK;
        const double m[3][3] = {{k, m_seven.wz, -m_seven.wy}, {-m_seven.wz, k, m_seven.wx}, {m_seven.wy, -m_seven.wx, k}};
        InvertThreeByThree(m, m_sevenInverse);
        std::copy(key, key + 4, m_sevenInverseKey);
    }
    const double q[3] = {x - m_seven.dX, y - m_seven.dY, z - m_seven.dZ};
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = m_sevenInverse[i][0] * q[0] + m_sevenInverse[i][1] * q[1] + m_sevenInverse[i][2] * q[2];
    if (!SevenIsUsable()) return Refuse(bDeg, lDeg, h);
    if (local && GeodeticNear(kWgs84A, EllipsoidFor(kWgs84InvF), p[0], p[1], p[2], b, sinB, cosB, localL, sinL, cosL,
                              b, l, h)) {
        bDeg = b * kRadToDeg;
        lDeg = l * kRadToDeg;
        return;
    }
    m_savedA = m_a;
    m_savedInvF = m_invF;
    SetEllipsoid(kWgs84A, kWgs84InvF);
    XyzToBlh(p[0], p[1], p[2], b, l, h);
    SetEllipsoid(m_savedA, m_savedInvF);
    bDeg = b * kRadToDeg;
    lDeg = l * kRadToDeg;
}
