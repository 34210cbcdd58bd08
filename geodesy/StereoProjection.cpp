#include "geodesy/StereoProjection.h"

#include <cmath>
#include <limits>

#include "geodesy/ConformalLatitude.h"
#include "geodesy/FusedMultiplyAdd.h"
#include "geodesy/GeoConstants.h"
#include "geodesy/GeoDomain.h"
#include "geodesy/SinCosNodes.h"
#include "geodesy/SmallArgumentSeries.h"

namespace {

constexpr double kHalfPi = M_PI / 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxLongitude = geo::kMaxLongitudeDeg * geo::kDegToRad;
// |sin phi0| beyond which (about 82 degrees) the double stereographic takes the
// difference of isometric latitudes from the cosines.
constexpr double kNearPoleSine = 0.99;
// How far in latitude (radians, some 190 km) from a double stereographic's
// origin its polynomials for the sphere serve.
constexpr double kSphereReach = 0.03;

// v held within [-limit, limit]; std::fmin and std::fmax are calls on the
// baseline instruction set, and every point passes here.
inline double Clamped(double v, double limit) { return v > limit ? limit : v < -limit ? -limit : v; }

// A longitude beyond ±pi is brought back into it; up to 3.14159265359 it stays.
double AdjustedLongitude(double lon) {
    if (std::fabs(lon) <= 3.14159265359) return lon;
    lon += M_PI;
    lon -= 2 * M_PI * std::floor(lon / (2 * M_PI));
    return lon - M_PI;
}

// atanh of e sin(phi), below 0.1 for every earth ellipsoid: its series, to the
// last bit, costs less than the call. Written out (as a loop the compiler kept
// its eight divisions), the polynomial in x^2 by Estrin's scheme: four
// dependent steps where Horner's rule takes nine.
inline double AtanhOfSmall(double x) {
    if (!(std::fabs(x) < 0.1)) return std::atanh(x);
    const double u = x * x, u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    const double low = (1.0 / 3 + u * (1.0 / 5)) + u2 * (1.0 / 7 + u * (1.0 / 9));
    const double high = (1.0 / 11 + u * (1.0 / 13)) + u2 * (1.0 / 15 + u * (1.0 / 17));
    return x + x * u * ((low + u4 * high) + u8 * (1.0 / 19));
}

// sin and cos of a longitude from the central meridian, by their series to
// the last bit within 0.1 (nearly six degrees, past the edge of any area a
// stereographic projection serves); beyond it the library's.
inline void SinCosOfLongitude(double x, double& s, double& c) {
    if (!(std::fabs(x) < 0.1)) {
        ::sincos(x, &s, &c);
        return;
    }
    geo::SinCosSeries(x, s, c);
}

// Isometric latitude of the sphere, atanh(sin phi), from sin phi and cos phi
// (cos phi >= 0): as log((1 + |sin|) / cos), which keeps its digits near the
// poles where sin phi itself rounds to 1.
double SphereIsometric(double sinPhi, double cosPhi) {
    return std::copysign(std::log((1 + std::fabs(sinPhi)) / cosPhi), sinPhi);
}
// Isometric latitude of the ellipsoid from sin(phi) and cos(phi).
double Isometric(double sinPhi, double cosPhi, double e) {
    return SphereIsometric(sinPhi, cosPhi) - e * AtanhOfSmall(e * sinPhi);
}
// sin and cos of the latitude whose isometric latitude is psi (cos >= 0):
// tanh and sech, kept finite at the poles.
void SinCosOfIsometric(double psi, double& s, double& c) {
    const double t = std::exp(-std::fabs(psi)), t2 = t * t, inv = 1 / (1 + t2);
    s = std::copysign((1 - t2) * inv, psi);
    c = 2 * t * inv;
}

// sin and cos of the conformal latitude of phi, exactly (the origin's, made
// once): cos phi tan chi = sin phi cosh B - sinh B with B = e atanh(e sin phi),
// both beside cos phi, so that nothing rounds near a pole.
void ConformalSinCos(double sinPhi, double cosPhi, double e, double& sinChi, double& cosChi) {
    const double b = e * std::atanh(e * sinPhi);
    const double sc = sinPhi * std::cosh(b) - std::sinh(b), r = std::hypot(sc, cosPhi);
    sinChi = sc / r;
    cosChi = cosPhi / r;
}

// Degree 10 by Estrin's scheme: four dependent steps.
inline double Polynomial10(const double p[11], double x) {
    const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const double a = (p[0] + p[1] * x) + x2 * (p[2] + p[3] * x);
    const double b = (p[4] + p[5] * x) + x2 * (p[6] + p[7] * x);
    const double c = (p[8] + p[9] * x) + x2 * p[10];
    return (a + x4 * b) + x8 * c;
}

// The Gauss sphere's sin chi and cos chi at phi0 + delta less their values at
// phi0, each over delta, in long double from forms without cancellation:
// tanh w - tanh w0 = sinh(w - w0) / (cosh w cosh w0), sech w - sech w0 =
// -2 sinh((w + w0) / 2) sinh((w - w0) / 2) / (cosh w cosh w0), and w - w0 = c (psi - psi0)
// with sin phi - sin phi0 = 2 cos((phi + phi0) / 2) sin(delta / 2).
void SphereSteps(long double e, long double c, long double w0, long double phi0, long double delta, long double& ds,
                 long double& dc) {
    const long double phi = phi0 + delta, s = std::sin(phi), s0 = std::sin(phi0);
    const long double sd = 2 * std::cos((phi + phi0) / 2) * std::sin(delta / 2);
    const long double dw = c * (std::atanh(sd / (1 - s * s0)) - e * (std::atanh(e * s) - std::atanh(e * s0)));
    const long double w = w0 + dw, ch = std::cosh(w) * std::cosh(w0);
    ds = std::sinh(dw) / ch / delta;
    dc = -2 * std::sinh((w + w0) / 2) * std::sinh(dw / 2) / ch / delta;
}

// The two polynomials of CStereoProjection::Derived by Chebyshev
// interpolation at 12 nodes of [-reach, reach], turned into powers of delta in
// long double; false when, checked between the nodes, they miss the exact
// forms by more than a unit in the last place of sin chi and cos chi.
bool MakeSpherePolynomials(double e, double c, double sinc0, double cosc0, double phi0, double reach, double sinPoly[11],
                           double cosPoly[11]) {
    constexpr int kNodes = 12, kDegree = 10;
    const long double w0 = std::asinh(static_cast<long double>(sinc0) / cosc0);
    long double fs[kNodes], fc[kNodes];
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int j = 0; j < kNodes; ++j) {
        const long double t = std::cos(pi * (j + 0.5L) / kNodes);
        SphereSteps(e, c, w0, phi0, t * reach, fs[j], fc[j]);
    }
    // Chebyshev coefficients of degree <= kDegree, then powers of t = delta / reach.
    auto toPowers = [&](const long double f[kNodes], double out[11]) {
        long double cheb[kDegree + 1] = {};
        for (int k = 0; k <= kDegree; ++k) {
            long double sum = 0;
            for (int j = 0; j < kNodes; ++j) sum += f[j] * std::cos(pi * k * (j + 0.5L) / kNodes);
            cheb[k] = sum * 2 / kNodes;
        }
        cheb[0] /= 2;
        // T_k in powers of t by the recurrence T_{k+1} = 2 t T_k - T_{k-1}.
        long double tPrev[kDegree + 1] = {1}, tCur[kDegree + 1] = {0, 1}, powers[kDegree + 1] = {};
        powers[0] += cheb[0];
        for (int i = 0; i <= kDegree; ++i) powers[i] += cheb[1] * tCur[i];
        for (int k = 2; k <= kDegree; ++k) {
            long double tNext[kDegree + 1] = {};
            for (int i = 0; i <= kDegree; ++i) tNext[i] = (i > 0 ? 2 * tCur[i - 1] : 0) - tPrev[i];
            for (int i = 0; i <= kDegree; ++i) {
                powers[i] += cheb[k] * tNext[i];
                tPrev[i] = tCur[i];
                tCur[i] = tNext[i];
            }
        }
        long double scale = 1;
        for (int i = 0; i <= kDegree; ++i, scale /= reach) out[i] = static_cast<double>(powers[i] * scale);
    };
    toPowers(fs, sinPoly);
    toPowers(fc, cosPoly);
    for (int j = 0; j <= 64; ++j) {
        const double delta = reach * (2.0 * j / 64 - 1) * (1 - 1e-9);
        if (delta == 0) continue;
        long double ds, dc;
        SphereSteps(e, c, w0, phi0, delta, ds, dc);
        const long double s = sinc0 + ds * delta, co = cosc0 + dc * delta;
        const double sp = sinc0 + delta * Polynomial10(sinPoly, delta), cp = cosc0 + delta * Polynomial10(cosPoly, delta);
        if (std::fabs(static_cast<double>(sp - s)) > 2.3e-16 || std::fabs(static_cast<double>(cp - co)) > 2.3e-16)
            return false;
    }
    return true;
}

}  // namespace

const CStereoProjection::Derived* CStereoProjection::Prepare(int variant, const StereoParams& p) const {
    Derived& d = m_derived;
    if (d.variant == variant && d.params == p) return d.valid ? &d : nullptr;
    d = Derived{};
    d.variant = variant;
    d.params = p;
    if (!geo::IsEllipsoid(p.a, p.invF) ||
        !geo::IsScale(p.k0) || !(std::fabs(p.centralMeridian) <= kMaxLongitude) ||
        !(std::fabs(p.originLat) <= kHalfPi + 1e-10) || !(std::fabs(p.falseNorth) <= geo::kMaxGrid) ||
        !(std::fabs(p.falseEast) <= geo::kMaxGrid))
        return nullptr;
    // The eccentricity through the semi-minor axis, as the coordinate system defines it.
    const double b = p.a * (p.invF - 1.0) / p.invF;
    d.es = (p.a * p.a - b * b) / (p.a * p.a);
    d.e = std::sqrt(d.es);
    d.back = geo::ConformalToGeodetic(p.invF);
    d.conformal = geo::ConformalHyperbolic(d.e);
    const double phi0 = Clamped(p.originLat, kHalfPi), sinPhi0 = std::sin(phi0), cosPhi0 = std::cos(phi0);
    if (variant == 1) {
        // Gauss's conformal sphere through the origin: radius rc, exponent c,
        // constant K with tan(pi/4 + chi/2) = K tan(pi/4 + phi/2)^c ((1 - e sin phi) /
        // (1 + e sin phi))^(c e / 2). Everything from cos phi0 beside sin phi0, never
        // from an arcsine or a tangent of a latitude near a pole: at a polar origin
        // c is 1 and both tangents are infinite, while log K tends to e atanh(e).
        const double cos2 = cosPhi0 * cosPhi0, g = d.es / (1 - d.es);
        const double rc = std::sqrt(1 - d.es) / (1 - d.es * sinPhi0 * sinPhi0);
        d.c = std::sqrt(1 + g * cos2 * cos2);
        // sin chi0 = sin phi0 / c and cos chi0 = cos phi0 q / c, with q^2 = 1 + g cos^2 phi0.
        const double q = std::sqrt(1 + g * cos2);
        d.sinc0 = sinPhi0 / d.c;
        d.cosc0 = cosPhi0 * q / d.c;
        // log K = asinh(tan chi0) - c psi0, with psi0 = asinh(tan phi0) - e atanh(e sin phi0):
        // asinh(tan phi0 / q) - asinh(tan phi0) = asinh(sin phi0 (1 - q^2) / (q (1 + sqrt(q^2 cos^2 + sin^2))))
        // and c - 1 = g cos^4 phi0 / (c + 1), so nothing large is subtracted.
        const double tanPhi0Asinh = std::asinh(sinPhi0 / cosPhi0);
        const double shift = std::asinh(sinPhi0 * (-g * cos2) / (q * (1 + std::sqrt(q * q * cos2 + sinPhi0 * sinPhi0))));
        const double eAtanh0 = d.e * std::atanh(d.e * sinPhi0);
        d.logK = shift - g * cos2 * cos2 / (d.c + 1) * tanPhi0Asinh + d.c * eAtanh0;
        if (!std::isfinite(d.logK)) return nullptr;
        d.sinPhi0 = sinPhi0;
        d.eAtanh0 = d.e * AtanhOfSmall(d.e * sinPhi0);
        // w0 = log K + c psi0 is the conformal sphere's isometric latitude of chi0.
        d.sinhW0 = d.sinc0 / d.cosc0;
        d.coshW0 = 1 / d.cosc0;
        d.r2 = 2 * rc;
        d.nearPole = std::fabs(sinPhi0) > kNearPoleSine;
        d.southOrigin = sinPhi0 < 0;
        d.oneLessSin0 = cos2 / (1 + std::fabs(sinPhi0));
        if (!d.nearPole) {
            d.phi0 = phi0;
            d.polyReach = kSphereReach;
            d.polyHolds =
                MakeSpherePolynomials(d.e, d.c, d.sinc0, d.cosc0, phi0, kSphereReach, d.sinPoly, d.cosPoly);
        }
    } else {
        const double t = std::fabs(phi0);
        if (std::fabs(t - kHalfPi) < 1e-10) {
            // Polar aspect, true scale at the pole itself.
            d.aspect = phi0 < 0 ? Derived::kSouthPole : Derived::kNorthPole;
            d.akm1 = 2 * p.k0 / std::sqrt(std::pow(1 + d.e, 1 + d.e) * std::pow(1 - d.e, 1 - d.e));
        } else {
            d.aspect = t > 1e-10 ? Derived::kOblique : Derived::kEquatorial;
            // The conformal latitude X1 of the origin.
            if (d.aspect == Derived::kOblique) ConformalSinCos(sinPhi0, cosPhi0, d.e, d.sinX1, d.cosX1);
            else d.sinX1 = 0, d.cosX1 = 1;
            const double es0 = d.e * sinPhi0;
            d.akm1 = 2 * p.k0 * cosPhi0 / std::sqrt(1 - es0 * es0);
        }
    }
    d.valid = true;
    return &d;
}

GEO_PER_POINT bool CStereoProjection::Forward(int variant, const StereoParams& p, double latRad, double lonRad, double& first,
                                double& second) const {
    first = second = kNaN;
    const Derived* d = Prepared(variant, p);
    if (!d || !(std::fabs(latRad) <= kHalfPi + 1e-12) || !(std::fabs(lonRad) <= kMaxLongitude)) return false;
    const double phi = Clamped(latRad, kHalfPi);
    const double lam = AdjustedLongitude(lonRad - p.centralMeridian);
    // sin phi is taken in each branch: only the ellipsoidal one needs cos phi
    // too, and one call gives it both.
    double x = kNaN, y = kNaN;
    if (variant == 1) {
        // Onto the conformal sphere, then the stereographic of the sphere.
        double sinL, cosL;
        SinCosOfLongitude(d->c * lam, sinL, cosL);
        const double delta = phi - d->phi0;
        if (d->polyHolds && std::fabs(delta) < d->polyReach) {
            const double sinChi = d->sinc0 + delta * Polynomial10(d->sinPoly, delta);
            const double cosChi = d->cosc0 + delta * Polynomial10(d->cosPoly, delta);
            const double k = p.k0 * d->r2 / (1 + d->sinc0 * sinChi + d->cosc0 * cosChi * cosL);
            x = k * cosChi * sinL;
            y = k * (d->cosc0 * sinChi - d->sinc0 * cosChi * cosL);
            if (!(std::fabs(x) * p.a <= geo::kMaxGrid && std::fabs(y) * p.a <= geo::kMaxGrid)) return false;
            first = p.a * x + p.falseNorth;
            second = p.a * y + p.falseEast;
            return true;
        }
        // sin phi and cos phi from the nearest node of a table, without the library's call.
        double sinPhi, cosPhi;
        int node;
        double rest;
        if (geo::NearestSinCosNode(phi, node, rest))
            geo::SinCosFromNode(node, rest, sinPhi, cosPhi);
        else
            ::sincos(phi, &sinPhi, &cosPhi);
        // sin chi and cos chi as S / F and C / F: the common factor F goes
        // into the one division below.
        double scaledSin, scaledCos, factor;
        // w = log K + c psi is w0 + c (psi - psi0), and psi - psi0 is
        // atanh of v = (s - s0) / (1 - s s0) less e (atanh(e s) - atanh(e s0)): near
        // the origin all of it goes by series, and tanh w and sech w, the sine
        // and cosine of chi, by the addition theorems from w0's, with no
        // logarithm or exponential.
        double v;
        if (!d->nearPole) {
            v = (sinPhi - d->sinPhi0) / (1 - sinPhi * d->sinPhi0);
        } else {
            // Near a pole s and s0 round towards 1: with u = 1 - s and u0 = 1 - s0
            // (mirrored for a southern origin), v = 2 (u0 - u) / (u (1 + s0) + u0 (1 + s)).
            const double s = d->southOrigin ? -sinPhi : sinPhi, s0 = 1 - d->oneLessSin0;
            const double u = cosPhi * cosPhi / (1 + s), u0 = d->oneLessSin0;
            const double mirrored = 2 * (u0 - u) / (u * (1 + s0) + u0 * (1 + s));
            v = d->southOrigin ? -mirrored : mirrored;
        }
        const double dw = std::fabs(v) < 0.1
                              ? d->c * (AtanhOfSmall(v) - (d->e * AtanhOfSmall(d->e * sinPhi) - d->eAtanh0))
                              : kNaN;
        if (std::fabs(dw) < 0.1) {
            double shd, chd;
            geo::SinhCoshSeries(dw, shd, chd);
            scaledSin = d->sinhW0 * chd + d->coshW0 * shd;  // sinh w
            scaledCos = 1;
            factor = d->coshW0 * chd + d->sinhW0 * shd;     // cosh w
        } else {
            SinCosOfIsometric(d->logK + d->c * Isometric(sinPhi, cosPhi, d->e), scaledSin, scaledCos);
            factor = 1;
        }
        const double denom = factor + d->sinc0 * scaledSin + d->cosc0 * scaledCos * cosL;
        if (denom == 0) return false;
        const double k = p.k0 * d->r2 / denom;
        x = k * scaledCos * sinL;
        y = k * (d->cosc0 * scaledSin - d->sinc0 * scaledCos * cosL);
    } else {
        double sinL, cosL, sinPhi, cosPhi;
        SinCosOfLongitude(lam, sinL, cosL);
        ::sincos(phi, &sinPhi, &cosPhi);
        switch (d->aspect) {
            case Derived::kOblique:
            case Derived::kEquatorial: {
                // sin chi = sc / r and cos chi = cc / r; the common 1 / r
                // cancels between the numerators and the denominator.
                double sc, cc;
                if (d->conformal.holds) {
                    d->conformal.ScaledSinCos(sinPhi, cosPhi, d->e, sc, cc);
                } else {
                    const double b = d->e * std::atanh(d->e * sinPhi);
                    sc = sinPhi * std::cosh(b) - std::sinh(b);
                    cc = cosPhi;
                }
                const double r = std::sqrt(sc * sc + cc * cc);
                double a;
                if (d->aspect == Derived::kOblique) {
                    const double denom = d->cosX1 * (r + d->sinX1 * sc + d->cosX1 * cc * cosL);
                    if (denom == 0) return false;
                    a = d->akm1 / denom;
                    y = a * (d->cosX1 * sc - d->sinX1 * cc * cosL);
                } else {
                    const double denom = r + cc * cosL;
                    if (denom == 0) return false;
                    a = d->akm1 / denom;
                    y = a * sc;
                }
                x = a * cc * sinL;
                break;
            }
            case Derived::kNorthPole:
            case Derived::kSouthPole: {
                // rho = akm1 exp(-psi) at the north pole, akm1 exp(psi) at the
                // south, written with cos phi so that it keeps its digits at
                // the pole: exp(-psi) = cos phi / (1 + sin phi) exp(B), B = e atanh(e sin phi).
                const bool south = d->aspect == Derived::kSouthPole;
                double expB, expMinusB;
                if (d->conformal.holds) {
                    double shB, chB;
                    d->conformal.SinhCosh(d->e * sinPhi, shB, chB);
                    expB = chB + shB;
                    expMinusB = chB - shB;
                } else {
                    const double b = d->e * std::atanh(d->e * sinPhi);
                    expB = std::exp(b);
                    expMinusB = 1 / expB;
                }
                const double rho =
                    d->akm1 * (south ? cosPhi / (1 - sinPhi) * expMinusB : cosPhi / (1 + sinPhi) * expB);
                x = rho * sinL;
                y = south ? rho * cosL : -rho * cosL;
                break;
            }
        }
    }
    // Beyond the grid's reach (the point opposite the origin and its
    // surroundings) there is no number to give.
    if (!(std::fabs(x) * p.a <= geo::kMaxGrid && std::fabs(y) * p.a <= geo::kMaxGrid)) return false;
    first = p.a * x + p.falseNorth;
    second = p.a * y + p.falseEast;
    return true;
}

bool CStereoProjection::Inverse(int variant, const StereoParams& p, double north, double east, double& lonRad,
                                double& latRad) const {
    lonRad = latRad = kNaN;
    const Derived* d = Prepared(variant, p);
    if (!d || !(std::fabs(north - p.falseNorth) <= geo::kMaxGrid) || !(std::fabs(east - p.falseEast) <= geo::kMaxGrid))
        return false;
    double x = (north - p.falseNorth) / p.a, y = (east - p.falseEast) / p.a;
    double sinChi, cosChi, lam;
    if (variant == 1) {
        x /= p.k0;
        y /= p.k0;
        // The stereographic of the sphere back: c = 2 atan(rho / r2) taken by
        // its half-angle tangent. The point on the sphere by its three
        // components, so that the cosine of its latitude is never the square
        // root of a difference that has lost its digits near a pole.
        const double u2 = (x * x + y * y) / (d->r2 * d->r2), den = 1 + u2;
        const double cosC = (1 - u2) / den, sinCOverRho = 2 / (d->r2 * den);
        const double sinChiS = cosC * d->sinc0 + y * sinCOverRho * d->cosc0;
        const double east3 = x * sinCOverRho, north3 = d->cosc0 * cosC - y * d->sinc0 * sinCOverRho;
        const double cosChiS = std::sqrt(east3 * east3 + north3 * north3);
        const double lamS = std::atan2(east3, north3);
        // Off the conformal sphere: its isometric latitude, less log K, over c.
        const double psi = (SphereIsometric(sinChiS, cosChiS) - d->logK) / d->c;
        SinCosOfIsometric(psi, sinChi, cosChi);
        lam = lamS / d->c;
    } else {
        switch (d->aspect) {
            case Derived::kOblique:
            case Derived::kEquatorial: {
                const double u = d->cosX1 / d->akm1;
                const double u2 = (x * x + y * y) * u * u, den = 1 + u2;
                const double cosC = (1 - u2) / den, sinCOverRho = 2 * u / den;
                sinChi = cosC * d->sinX1 + y * sinCOverRho * d->cosX1;
                const double east3 = x * sinCOverRho, north3 = d->cosX1 * cosC - y * d->sinX1 * sinCOverRho;
                cosChi = std::sqrt(east3 * east3 + north3 * north3);
                lam = std::atan2(east3, north3);
                break;
            }
            case Derived::kNorthPole:
            case Derived::kSouthPole:
            default: {
                const bool south = d->aspect == Derived::kSouthPole;
                // rho = akm1 t with t = tan(pi/4 - chi/2) at the north pole and
                // tan(pi/4 + chi/2) at the south.
                const double rho = std::hypot(x, y), t = rho / d->akm1, t2 = t * t, inv = 1 / (1 + t2);
                sinChi = south ? (t2 - 1) * inv : (1 - t2) * inv;
                cosChi = 2 * t * inv;
                lam = rho == 0 ? 0.0 : south ? std::atan2(x, y) : std::atan2(x, -y);
                break;
            }
        }
    }
    const double phi = d->back.Geodetic(sinChi, cosChi);
    if (!std::isfinite(phi) || !std::isfinite(lam)) return false;
    latRad = phi;
    lonRad = AdjustedLongitude(lam + p.centralMeridian);
    return true;
}
