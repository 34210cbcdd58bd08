#include "geodesy/Geodesy.h"

#include <cmath>
#include <limits>

#include "geodesy/CoordSysParams.h"
#include "geodesy/GeoConstants.h"

using namespace geo;

namespace {

struct Ecc {
    double f, e2, e4, e6, e8;
    double c0, c1, c2, c3, c4;   // meridian arc
    double k1, k2, k3, k4;       // footpoint latitude
};

Ecc EccOf(double invF) {
    Ecc e;
    e.f = 1.0 / invF;
    e.e2 = 2 * e.f - e.f * e.f;
    e.e4 = e.e2 * e.e2;
    e.e6 = e.e4 * e.e2;
    e.e8 = e.e6 * e.e2;
    e.c0 = 1 + 3.0 / 4 * e.e2 + 45.0 / 64 * e.e4 + 175.0 / 256 * e.e6 + 11025.0 / 16384 * e.e8;
    e.c1 = 3.0 / 4 * e.e2 + 15.0 / 16 * e.e4 + 525.0 / 512 * e.e6 + 2205.0 / 2048 * e.e8;
    e.c2 = 15.0 / 64 * e.e4 + 105.0 / 256 * e.e6 + 2205.0 / 4096 * e.e8;
    e.c3 = 35.0 / 512 * e.e6 + 315.0 / 2048 * e.e8;
    e.c4 = 315.0 / 16384 * e.e8;
    e.k1 = 3.0 / 4 * e.e2 + 45.0 / 64 * e.e4 + 175.0 / 256 * e.e6 + 11025.0 / 16384 * e.e8;
    e.k2 = 63.0 / 64 * e.e4 + 277.0 / 128 * e.e6 + 58239.0 / 16384 * e.e8;
    e.k3 = 151.0 / 128 * e.e6 + 17121.0 / 4096 * e.e8;
    e.k4 = 3291.0 / 2048 * e.e8;
    return e;
}

// The fix road switches between WGS-84 and the local ellipsoid on every
// point; the derived constants of the last two are kept.
const Ecc& EccFor(double invF) {
    struct Slot {
        double invF;
        Ecc ecc;
    };
    thread_local Slot slots[2] = {{NAN, {}}, {NAN, {}}};
    thread_local int next = 0;
    if (slots[0].invF == invF) return slots[0].ecc;
    if (slots[1].invF == invF) return slots[1].ecc;
    Slot& s = slots[next];
    next ^= 1;
    s.invF = invF;
    s.ecc = EccOf(invF);
    return s.ecc;
}

// Meridian arc from the equator with a given (possibly enlarged) axis; the
// multiple angles come from sin B and cos B by the double-angle identities.
double ArcWithAxis(const Ecc& e, double ap, double b, double sb, double cb) {
    const double s2 = 2 * sb * cb, c2 = 1 - 2 * sb * sb;
    const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
    const double s6 = s4 * c2 + c4 * s2;
    const double s8 = 2 * s4 * c4;
    return ap * (1 - e.e2) * (e.c0 * b - e.c1 / 2 * s2 + e.c2 / 4 * s4 - e.c3 / 6 * s6 + e.c4 / 8 * s8);
}

constexpr int kMaxGeocentricPasses = 20;
// Grid round trips of the transverse Mercator inverse stop at a nanometre,
// or after a few Newton passes (each one gains about six digits).
constexpr double kInverseGridTolerance = 1e-9;
constexpr int kMaxInversePasses = 4;

// m·p = q by the adjugate; m is a rotation-and-scale matrix near the identity.
void SolveThreeByThree(const double m[3][3], const double q[3], double p[3]) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const double inv[3][3] = {
        {c00, m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][1] * m[1][2] - m[0][2] * m[1][1]},
        {c01, m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2]},
        {c02, m[0][1] * m[2][0] - m[0][0] * m[2][1], m[0][0] * m[1][1] - m[0][1] * m[1][0]},
    };
    for (int i = 0; i < 3; ++i) p[i] = (inv[i][0] * q[0] + inv[i][1] * q[1] + inv[i][2] * q[2]) / det;
}

}  // namespace

CGeodesy::CGeodesy() : m_a(kWgs84A), m_invF(kWgs84InvF) {}
CGeodesy::~CGeodesy() = default;

void CGeodesy::SetEllipsoid(double a, double invF) {
    m_a = a;
    m_invF = invF;
}

void CGeodesy::SetProjection(int32_t kind, double falseNorth, double falseEast, double centralMeridianDeg,
                             double scale, double originLatDeg, double projHeight) {
    m_kind = kind;
    m_falseNorth = falseNorth;
    m_falseEast = falseEast;
    m_centralMeridian = centralMeridianDeg;
    m_scale = scale;
    m_originLat = originLatDeg;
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
    const Ecc& e = EccFor(m_invF);
    const double b = bDeg * kDegToRad, l = lDeg * kDegToRad;
    const double sb = std::sin(b), cb = std::cos(b);
    const double n = m_a / std::sqrt(1 - e.e2 * sb * sb);
    x = (n + h) * cb * std::cos(l);
    y = (n + h) * cb * std::sin(l);
    z = (n * (1 - e.e2) + h) * sb;
}

void CGeodesy::XyzToBlh(double x, double y, double z, double& bRad, double& lRad, double& h) const {
    const double e2 = EccFor(m_invF).e2;
    const double p = std::sqrt(x * x + y * y);
    if (p == 0 && z == 0) {
        // The geocentre has no latitude: say so instead of iterating on 0/0.
        bRad = lRad = h = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    lRad = std::atan2(y, x);
    if (p == 0) {
        bRad = std::copysign(kPi / 2, z);
        const double n = m_a / std::sqrt(1 - e2);
        h = std::fabs(z) - (1 - e2) * n;
        return;
    }
    // The iteration B' = atan(Z / p / (1 - e² N / (N + h))) carried on tan B,
    // so that a pass needs square roots only; sin B and cos B follow from it.
    // On the equatorial plane Z / sin B is 0/0 and the cosine form is used.
    const double zp = z / p;
    const double r = std::sqrt(x * x + y * y + z * z);
    auto heightAt = [&](double sb, double cb, double n) {
        if (sb == 0) return p / cb - n;
        return z / sb - (1 - e2) * n;
    };
    const double h0 = r - m_a;
    double t = zp / (1 - e2 * m_a / (h0 + m_a));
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

double CGeodesy::ArcAt(double invF, double bRad) const {
    const Ecc& e = EccFor(invF);
    return ArcWithAxis(e, ScaledAxis(e.e2, bRad), bRad, std::sin(bRad), std::cos(bRad));
}

double CGeodesy::MeridianArc(double f, double bRad) const {
    return ArcAt(1.0 / f, bRad);
}

double CGeodesy::FootpointLatitude(double f, double arc, double heightTermLatRad) const {
    const Ecc& e = EccFor(1.0 / f);
    const double ap = ScaledAxis(e.e2, heightTermLatRad);
    const double b0 = arc / (ap * (1 - e.e2) * e.c0);
    const double s = std::sin(b0) * std::sin(b0);
    double bf = b0 + std::sin(2 * b0) * (e.k1 / 2 + s * (-e.k2 / 3 + s * (e.k3 / 3 - e.k4 / 3 * s)));
    // The series stops at e^8 and is off by up to 5e-5 m at mid latitudes;
    // one Newton step on the arc itself brings it to the arc's own precision.
    const double sb = std::sin(bf), cb = std::cos(bf);
    const double w2 = 1 - e.e2 * sb * sb;
    const double meridianRadius = ap * (1 - e.e2) / (w2 * std::sqrt(w2));
    bf += (arc - ArcWithAxis(e, ap, bf, sb, cb)) / meridianRadius;
    return bf;
}

// X(B0) only changes with the system, not with the point.
double CGeodesy::OriginArc() const {
    if (m_originArcKey[0] != m_a || m_originArcKey[1] != m_invF || m_originArcKey[2] != m_originLat ||
        m_originArcKey[3] != m_projHeight) {
        m_originArc = ArcAt(m_invF, m_originLat * kDegToRad);
        m_originArcKey[0] = m_a;
        m_originArcKey[1] = m_invF;
        m_originArcKey[2] = m_originLat;
        m_originArcKey[3] = m_projHeight;
    }
    return m_originArc;
}

void CGeodesy::GaussForward(double bDeg, double lDeg, double& north, double& east) const {
    const Ecc& e = EccFor(m_invF);
    const double b = bDeg * kDegToRad;
    const double w = (lDeg - m_centralMeridian) * kDegToRad;
    const double sb = std::sin(b), cb = std::cos(b);
    const double m = w * cb;
    const double t = sb / cb, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double ap = ScaledAxis(e.e2, b);
    const double w2 = 1 - e.e2 * sb * sb, wv = std::sqrt(w2);
    const double nu = ap / wv;
    const double rho = ap * (1 - e.e2) / (w2 * wv);
    const double psi = nu / rho, psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double dX = ArcWithAxis(e, ap, b, sb, cb) - OriginArc();
    const double m2 = m * m, m3 = m2 * m, m5 = m3 * m2, m7 = m5 * m2;
    north = m_scale * (dX + nu * sb * w *
                                (m / 2 + m3 / 24 * (4 * psi2 + psi - t2) +
                                 m5 / 720 *
                                     (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) -
                                      2 * psi * t2 + t4) +
                                 m7 / 40320 * (1385 - 3111 * t2 + 543 * t4 - t6))) +
            m_falseNorth;
    east = m_scale * nu *
               (m + m3 / 6 * (psi - t2) +
                m5 / 120 * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 8 * t2) - 2 * psi * t2 + t4) +
                m7 / 5040 * (61 - 479 * t2 + 179 * t4 - t6)) +
           m_falseEast;
}

void CGeodesy::SeriesInverse(double north, double east, double& bRad, double& lRad) const {
    const Ecc& e = EccFor(m_invF);
    const double nP = (north - m_falseNorth) / m_scale;
    const double eP = (east - m_falseEast) / m_scale;
    const double arc = OriginArc() + nP;
    // Without a projection height one pass is exact to the series; with one,
    // the footpoint's axis depends on the latitude being sought.
    const int passes = m_projHeight == 0 ? 1 : 5;
    double heightLat = 20.0;
    double b = 0, l = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const double bf = FootpointLatitude(e.f, arc, heightLat);
        const double t = std::tan(bf), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double ap = ScaledAxis(e.e2, bf);
        const double sb = std::sin(bf);
        const double w2 = 1 - e.e2 * sb * sb, wv = std::sqrt(w2);
        const double nu = ap / wv;
        const double rho = ap * (1 - e.e2) / (w2 * wv);
        const double psi = nu / rho, psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
        const double x = eP / nu, x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2;
        b = bf + (t / rho) * eP *
                     (-x / 2 + x3 / 24 * (-4 * psi2 + 9 * psi * (1 - t2) + 12 * t2) -
                      x5 / 720 *
                          (8 * psi4 * (11 - 24 * t2) - 12 * psi3 * (21 - 71 * t2) + 15 * psi2 * (15 - 98 * t2 + 15 * t4) +
                           180 * psi * (5 * t2 - 3 * t4) + 360 * t4) +
                      x7 / 40320 * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6));
        l = m_centralMeridian * kDegToRad +
            (x - x3 / 6 * (psi + 2 * t2) +
             x5 / 120 * (-4 * psi3 * (1 - 6 * t2) + psi2 * (9 - 68 * t2) + 72 * psi * t2 + 24 * t4) -
             x7 / 5040 * (61 + 662 * t2 + 1320 * t4 + 720 * t6)) /
                std::cos(bf);
        heightLat = b;
    }
    bRad = b;
    lRad = l;
}

// The series inverse alone is not the inverse of the forward series: 3.5°
// from the meridian it is a few micrometres off, and with a projection height,
// whose axis follows the latitude, tenths of a millimetre. Newton steps on the
// forward itself bring grid -> geodetic -> grid back to the same point.
void CGeodesy::GaussInverse(double north, double east, double& bRad, double& lRad) const {
    SeriesInverse(north, east, bRad, lRad);
    double b = bRad, l = lRad;
    auto residual = [&](double bb, double ll, double& rn, double& re) {
        double n, e;
        GaussForward(bb * kRadToDeg, ll * kRadToDeg, n, e);
        rn = north - n;
        re = east - e;
        return std::hypot(rn, re);
    };
    double rn, re;
    double miss = residual(b, l, rn, re);
    if (!(miss > kInverseGridTolerance)) return;  // also leaves non-finite input alone
    // The Jacobian changes by parts per million over the step, so one taken by
    // differences at the start serves every pass.
    constexpr double kStep = 1e-7;  // radians, about 0.6 m
    double rnB, reB, rnL, reL;
    residual(b + kStep, l, rnB, reB);
    residual(b, l + kStep, rnL, reL);
    const double j00 = (rn - rnB) / kStep, j10 = (re - reB) / kStep;
    const double j01 = (rn - rnL) / kStep, j11 = (re - reL) / kStep;
    const double det = j00 * j11 - j01 * j10;
    if (!std::isfinite(det) || det == 0) return;
    for (int pass = 0; pass < kMaxInversePasses; ++pass) {
        const double nb = b + (j11 * rn - j01 * re) / det;
        const double nl = l + (j00 * re - j10 * rn) / det;
        double nrn, nre;
        const double nmiss = residual(nb, nl, nrn, nre);
        if (!(nmiss < miss)) break;  // at the rounding floor, or outside the series' reach
        b = nb;
        l = nl;
        rn = nrn;
        re = nre;
        miss = nmiss;
        if (miss <= kInverseGridTolerance) break;
    }
    bRad = b;
    lRad = l;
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

int CGeodesy::BlhToGrid(int32_t kind, double bDeg, double lDeg, double& north, double& east) const {
    if (kind == 3 || kind == 4)
        m_stereo.Forward(kind - 3, StereoParamsFor(), bDeg * kDegToRad, lDeg * kDegToRad, north, east);
    else
        GaussForward(bDeg, lDeg, north, east);
    return 1;
}

int CGeodesy::GridToBlh(int32_t kind, double north, double east, double& bRad, double& lRad) const {
    if (kind == 3 || kind == 4)
        m_stereo.Inverse(kind - 3, StereoParamsFor(), north, east, lRad, bRad);
    else
        GaussInverse(north, east, bRad, lRad);
    return 1;
}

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
    double b = bDeg, l = lDeg;
    lh = h;
    if (m_seven.used) Wgs84ToLocalBlh(bDeg, lDeg, h, b, l, lh);
    BlhToGrid(m_kind, b, l, north, east);
    if (m_plane.used) ApplyPlaneFourPar(north, east);
}

void CGeodesy::LocalGridToWgs84(double north, double east, double lh, double& bDeg, double& lDeg, double& h) {
    if (m_plane.used) {
        // Undo the similarity: rotate back by -θ and divide by K about the origin.
        const double c = std::cos(m_plane.rotation), s = std::sin(m_plane.rotation);
        const double dn = (north - m_plane.northShift - m_plane.originNorth) / m_plane.k;
        const double de = (east - m_plane.eastShift - m_plane.originEast) / m_plane.k;
        north = m_plane.originNorth + dn * c + de * s;
        east = m_plane.originEast + de * c - dn * s;
    }
    double b, l;
    GridToBlh(m_kind, north, east, b, l);
    if (!m_seven.used) {
        bDeg = b * kRadToDeg;
        lDeg = l * kRadToDeg;
        h = lh;
        return;
    }
    double x, y, z;
    BlhToXyz(b * kRadToDeg, l * kRadToDeg, lh, x, y, z);
    // The seven-parameter step is linear, M·p + shift = q: solve it exactly.
    const double k = 1 + m_seven.dK;
    const double m[3][3] = {{k, m_seven.wz, -m_seven.wy}, {-m_seven.wz, k, m_seven.wx}, {m_seven.wy, -m_seven.wx, k}};
    const double q[3] = {x - m_seven.dX, y - m_seven.dY, z - m_seven.dZ};
    double p[3];
    SolveThreeByThree(m, q, p);
    m_savedA = m_a;
    m_savedInvF = m_invF;
    SetEllipsoid(kWgs84A, kWgs84InvF);
    XyzToBlh(p[0], p[1], p[2], b, l, h);
    SetEllipsoid(m_savedA, m_savedInvF);
    bDeg = b * kRadToDeg;
    lDeg = l * kRadToDeg;
}
