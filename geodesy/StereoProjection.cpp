#include "geodesy/StereoProjection.h"

#include <cmath>
#include <limits>

#include "geodesy/ConformalLatitude.h"
#include "geodesy/FusedMultiplyAdd.h"
#include "geodesy/SinCosNodes.h"
#include "geodesy/SmallArgumentSeries.h"

namespace {

constexpr double kHalfPi = M_PI / 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

// sinh and cosh of a small argument by their series, to the last bit below 0.1.
void SinhCoshOfSmall(double x, double& sh, double& ch) {
    if (!(std::fabs(x) < 0.1)) {
        sh = std::sinh(x);
        ch = std::cosh(x);
        return;
    }
    geo::SinhCoshSeries(x, sh, ch);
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

// sin and cos of the conformal latitude times one positive factor, without a
// logarithm or an exponential: with B = e atanh(e sin phi), tan chi =
// tan phi cosh B - sec phi sinh B, and cos phi times it is sin phi cosh B -
// sinh B. Finite at the poles.
void ScaledConformal(double sinPhi, double cosPhi, double e, double& sc, double& cc) {
    double sh, ch;
    SinhCoshOfSmall(e * AtanhOfSmall(e * sinPhi), sh, ch);
    sc = sinPhi * ch - sh;
    cc = cosPhi;
}

// Isometric latitude of the ellipsoid from sin(phi).
double Isometric(double sinPhi, double e) { return std::atanh(sinPhi) - e * AtanhOfSmall(e * sinPhi); }
// sin and cos of the latitude whose isometric latitude is psi (cos >= 0):
// tanh and sech, kept finite at the poles.
void SinCosOfIsometric(double psi, double& s, double& c) {
    const double t = std::exp(-std::fabs(psi)), t2 = t * t, inv = 1 / (1 + t2);
    s = std::copysign((1 - t2) * inv, psi);
    c = 2 * t * inv;
}

}  // namespace

const CStereoProjection::Derived* CStereoProjection::Prepare(int variant, const StereoParams& p) const {
    Derived& d = m_derived;
    if (d.variant == variant && d.params == p) return d.valid ? &d : nullptr;
    d = Derived{};
    d.variant = variant;
    d.params = p;
    if (!(p.a > 0) || !(p.invF > 1) || !(p.k0 > 0) || !std::isfinite(p.centralMeridian) ||
        !std::isfinite(p.originLat) || !std::isfinite(p.falseNorth) || !std::isfinite(p.falseEast) ||
        std::fabs(p.originLat) > kHalfPi + 1e-10)
        return nullptr;
    // The eccentricity through the semi-minor axis, as the coordinate system defines it.
    const double b = p.a * (p.invF - 1.0) / p.invF;
    d.es = (p.a * p.a - b * b) / (p.a * p.a);
    d.e = std::sqrt(d.es);
    d.back = geo::ConformalToGeodetic(p.invF);
    const double phi0 = p.originLat, sinPhi0 = std::sin(phi0), cosPhi0 = std::cos(phi0);
    if (variant == 1) {
        // Gauss's conformal sphere through the origin: radius rc, exponent c, constant K.
        const double cos2 = cosPhi0 * cosPhi0;
        const double rc = std::sqrt(1 - d.es) / (1 - d.es * sinPhi0 * sinPhi0);
        d.c = std::sqrt(1 + d.es * cos2 * cos2 / (1 - d.es));
        const double chi0 = std::asin(sinPhi0 / d.c);
        const double ratexp = 0.5 * d.c * d.e;
        const double srat = std::pow((1 - d.e * sinPhi0) / (1 + d.e * sinPhi0), ratexp);
        const double k = 0.5 * phi0 + M_PI / 4 < 1e-10
                             ? 1 / srat
                             : std::tan(0.5 * chi0 + M_PI / 4) / (std::pow(std::tan(0.5 * phi0 + M_PI / 4), d.c) * srat);
        if (!(k > 0) || !std::isfinite(k)) return nullptr;
        d.logK = std::log(k);
        d.sinc0 = std::sin(chi0);
        d.cosc0 = std::cos(chi0);
        d.sinPhi0 = sinPhi0;
        d.eAtanh0 = d.e * AtanhOfSmall(d.e * sinPhi0);
        const double w0 = d.logK + d.c * Isometric(sinPhi0, d.e);
        d.sinhW0 = std::sinh(w0);
        d.coshW0 = std::cosh(w0);
        d.r2 = 2 * rc;
    } else {
        const double t = std::fabs(phi0);
        if (std::fabs(t - kHalfPi) < 1e-10) {
            // Polar aspect, true scale at the pole itself.
            d.aspect = phi0 < 0 ? Derived::kSouthPole : Derived::kNorthPole;
            d.akm1 = 2 * p.k0 / std::sqrt(std::pow(1 + d.e, 1 + d.e) * std::pow(1 - d.e, 1 - d.e));
        } else {
            d.aspect = t > 1e-10 ? Derived::kOblique : Derived::kEquatorial;
            // The conformal latitude X1 of the origin.
            const double psi0 = Isometric(sinPhi0, d.e);
            SinCosOfIsometric(psi0, d.sinX1, d.cosX1);
            const double es0 = d.e * sinPhi0;
            d.akm1 = 2 * p.k0 * cosPhi0 / std::sqrt(1 - es0 * es0);
            d.conformal = geo::ConformalHyperbolic(d.e);
        }
    }
    d.valid = true;
    return &d;
}

GEO_PER_POINT bool CStereoProjection::Forward(int variant, const StereoParams& p, double latRad, double lonRad, double& first,
                                double& second) const {
    first = second = kNaN;
    const Derived* d = Prepared(variant, p);
    if (!d || !std::isfinite(latRad) || !std::isfinite(lonRad) || std::fabs(latRad) > kHalfPi + 1e-12) return false;
    const double phi = Clamped(latRad, kHalfPi);
    const double lam = AdjustedLongitude(lonRad - p.centralMeridian);
    // sin phi is taken in each branch: only the ellipsoidal one needs cos phi
    // too, and one call gives it both.
    double x = kNaN, y = kNaN;
    if (variant == 1) {
        // Onto the conformal sphere, then the stereographic of the sphere.
        // sin phi from the nearest node of a table, without the library's call.
        double sinPhi, cosPhi;
        int node;
        double rest;
        if (geo::NearestSinCosNode(phi, node, rest))
            geo::SinCosFromNode(node, rest, sinPhi, cosPhi);
        else
            sinPhi = std::sin(phi);
        // sin chi and cos chi as S / F and C / F: the common factor F goes
        // into the one division below.
        double scaledSin, scaledCos, factor;
        // w = log K + c psi is w0 + c (psi - psi0), and psi - psi0 is
        // atanh of (s - s0) / (1 - s s0) less e (atanh(e s) - atanh(e s0)): near
        // the origin all of it goes by series, and tanh w and sech w, the sine
        // and cosine of chi, by the addition theorems from w0's, with no
        // logarithm or exponential.
        const double v = (sinPhi - d->sinPhi0) / (1 - sinPhi * d->sinPhi0);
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
            SinCosOfIsometric(d->logK + d->c * Isometric(sinPhi, d->e), scaledSin, scaledCos);
            factor = 1;
        }
        double sinL, cosL;
        SinCosOfLongitude(d->c * lam, sinL, cosL);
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
                    ScaledConformal(sinPhi, cosPhi, d->e, sc, cc);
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
                const bool south = d->aspect == Derived::kSouthPole;
                const double psi = Isometric(sinPhi, d->e);
                const double rho = d->akm1 * std::exp(south ? psi : -psi);
                x = rho * sinL;
                y = south ? rho * cosL : -rho * cosL;
                break;
            }
        }
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    first = p.a * x + p.falseNorth;
    second = p.a * y + p.falseEast;
    return true;
}

bool CStereoProjection::Inverse(int variant, const StereoParams& p, double north, double east, double& lonRad,
                                double& latRad) const {
    lonRad = latRad = kNaN;
    const Derived* d = Prepared(variant, p);
    if (!d || !std::isfinite(north) || !std::isfinite(east)) return false;
    double x = (north - p.falseNorth) / p.a, y = (east - p.falseEast) / p.a;
    double sinChi, cosChi, lam;
    if (variant == 1) {
        x /= p.k0;
        y /= p.k0;
        // The stereographic of the sphere back: c = 2 atan(rho / r2) taken by its half-angle tangent.
        const double u2 = (x * x + y * y) / (d->r2 * d->r2), den = 1 + u2;
        const double cosC = (1 - u2) / den, sinCOverRho = 2 / (d->r2 * den);
        const double sinChiS = cosC * d->sinc0 + y * sinCOverRho * d->cosc0;
        const double lamS = std::atan2(x * sinCOverRho, d->cosc0 * cosC - y * d->sinc0 * sinCOverRho);
        // Off the conformal sphere: its isometric latitude, less log K, over c.
        const double psi = (std::atanh(Clamped(sinChiS, 1.0)) - d->logK) / d->c;
        SinCosOfIsometric(psi, sinChi, cosChi);
        lam = lamS / d->c;
    } else {
        switch (d->aspect) {
            case Derived::kOblique:
            case Derived::kEquatorial: {
                const double u = d->cosX1 / d->akm1;
                const double u2 = (x * x + y * y) * u * u, den = 1 + u2;
                const double cosC = (1 - u2) / den, sinCOverRho = 2 * u / den;
                sinChi = Clamped(cosC * d->sinX1 + y * sinCOverRho * d->cosX1, 1.0);
                cosChi = std::sqrt((1 - sinChi) * (1 + sinChi));
                lam = std::atan2(x * sinCOverRho, d->cosX1 * cosC - y * d->sinX1 * sinCOverRho);
                break;
            }
            case Derived::kNorthPole:
            case Derived::kSouthPole:
            default: {
                const bool south = d->aspect == Derived::kSouthPole;
                const double rho = std::hypot(x, y);
                // rho = akm1 exp(-psi) at the north pole, exp(psi) at the south.
                const double psi = -std::log(rho / d->akm1);
                SinCosOfIsometric(south ? -psi : psi, sinChi, cosChi);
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
