/*
 * Projects latitude and longitude in degrees onto a plane. SetEllipsoid derives the shape
 * constants, SetParams stores origin, offsets, scale and plane height, and the type selects one of
 * three formulas when Project runs. Project changes no state, so type, ellipsoid and parameters
 * must be set before it, in any order. The stereographic formulas work in units of the semi-major
 * axis and scale by a_ at the end, whereas the transverse Mercator works in full lengths
 * throughout.
 */
#include "gis/MapCoordSys.h"

#include <cmath>

namespace pelagor::gis {

namespace {
constexpr double kPi = 3.141592653589793;
}

// A true-scale latitude at the pole makes the polar case take its scale from k0_. The ellipsoid
// call is needed because the derived members start at zero.
CMapCoordSys::CMapCoordSys() : trueScaleLat_(kPi / 2) { SetEllipsoid(L"WGS84", 6378137.0, 298.257223563); }

void CMapCoordSys::SetEllipsoid(const std::wstring& name, double a, double invF) {
    ellipsoidName_ = name;
    a_ = a;
    invF_ = invF;
    // 1/f of 0 or less (or not finite) is a sphere.
    const bool sphere = !(invF > 0.0) || !std::isfinite(invF);
    // This is a(1 - f) written with 1/f. For WGS84, 6378137 * 297.257223563 / 298.257223563 gives
    // about 6356752.314.
    const double b = sphere ? a : (invF - 1.0) * a / invF;
    // A sphere gets zero eccentricity, and the test on a keeps 0/0 out of e2_.
    e2_ = sphere || a == 0.0 ? 0.0 : (a * a - b * b) / (a * a);
    e_ = std::sqrt(e2_);
    invA_ = 1.0 / a;
    oneMinusE2_ = 1.0 - e2_;
    invOneMinusE2_ = 1.0 / oneMinusE2_;
}

// The origin angles are stored in radians, unlike the degrees Project takes. Offsets are added
// after scaling, so k0 does not affect them, and offset1 goes with the first output, which is
// north or east depending on the type.
void CMapCoordSys::SetParams(double lon0, double lat0, double offset1, double offset2, double k0, double planeHeight) {
    lon0_ = lon0;
    lat0_ = lat0;
    offset1_ = offset1;
    offset2_ = offset2;
    k0_ = k0;
    planeHeight_ = planeHeight;
}

ProjectedXY CMapCoordSys::Project(double latitude, double longitude) const {
    const double phi = latitude * kPi / 180.0;
    const double lam = longitude * kPi / 180.0;
    // The stereographic calls get the longitude difference, while TransverseMercator subtracts
    // lon0_ itself; passing it a difference would subtract twice. Types other than 3 and 4 use the
    // last formula.
    if (type_ == 3) return EllipsoidalStereographic(phi, lam - lon0_);
    if (type_ == 4) return DoubleStereographic(phi, lam - lon0_);
    return TransverseMercator(phi, lam);
}

double CMapCoordSys::SurfaceLift(double phi) const {
    // Heights up to 1e-6, negative ones and NaN leave the ellipsoid as it is. Above that, the lift
    // to the semi-major axis falls from h / sqrt(1 - e2) at the equator to h * sqrt(1 - e2) at the
    // poles.
    if (!(planeHeight_ > 1e-6)) return 0.0;
    const double s = std::sin(phi);
    return planeHeight_ * (1.0 - e2_ * s * s) / std::sqrt(1.0 - e2_);
}

// Distance along the meridian from the equator to phi in radians, as a series up to the eighth
// power of e. It is negative in the south; on a sphere A is 1 and B to E are 0, leaving radius
// times phi.
double CMapCoordSys::MeridianArc(double phi) const {
    const double e2 = e2_, e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;
    const double A = 1 + 3.0 / 4 * e2 + 45.0 / 64 * e4 + 175.0 / 256 * e6 + 11025.0 / 16384 * e8;
    const double B = 3.0 / 4 * e2 + 15.0 / 16 * e4 + 525.0 / 512 * e6 + 2205.0 / 2048 * e8;
    const double C = 15.0 / 64 * e4 + 105.0 / 256 * e6 + 2205.0 / 4096 * e8;
    const double D = 35.0 / 512 * e6 + 315.0 / 2048 * e8;
    const double E = 315.0 / 16384 * e8;
    return (a_ + SurfaceLift(phi)) * (1 - e2) *
           (A * phi - B / 2 * std::sin(2 * phi) + C / 4 * std::sin(4 * phi) - D / 6 * std::sin(6 * phi) +
            E / 8 * std::sin(8 * phi));
}

ProjectedXY CMapCoordSys::TransverseMercator(double phi, double lam) const {
    const double e2 = e2_;
    // Not wrapped to half a turn, so longitude and lon0_ must be given in the same turn. At w = 0
    // the easting is offset2_ and the northing is offset1_ + k0_ * (M - M0).
    const double w = lam - lon0_;
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double W = 1 - e2 * s * s;
    const double dh = SurfaceLift(phi);
    const double nu = (a_ + dh) / std::sqrt(W);
    const double rho = (a_ + dh) * (1 - e2) / std::pow(W, 1.5);
    // The ratio of the two radii of curvature; the lifted axis cancels out, and on a sphere it is
    // 1.
    const double psi = nu / rho;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;
    const double w2 = w * w, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4;
    const double c3 = c * c * c, c5 = c3 * c * c, c7 = c5 * c * c;

    const double M = MeridianArc(phi), M0 = MeridianArc(lat0_);
    const double north =
        offset1_ + k0_ * (M - M0) +
        k0_ * nu * s *
            (w2 * c / 2 + w4 * c3 / 24 * (4 * psi2 + psi - t2) +
             w6 * c5 / 720 *
                 (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) - 2 * psi * t2 + t4) +
             w8 * c7 / 40320 * (1385 - 3111 * t2 + 543 * t4 - t6));
    const double cc = c * c;
    const double east =
        offset2_ + k0_ * nu * w * c *
                       (1 + w2 * cc / 6 * (psi - t2) +
                        w4 * cc * cc / 120 * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 8 * t2) - 2 * psi * t2 + t4) +
                        w6 * cc * cc * cc / 5040 * (61 - 479 * t2 + 179 * t4 - t6));
    return {north, east, 0.0};
}

ProjectedXY CMapCoordSys::EllipsoidalStereographic(double phi, double lam) const {
    const double e = e_, e2 = e2_;
    // Conformal latitude, which lets the spherical formulas below serve the ellipsoid. With e = 0
    // it returns p unchanged.
    auto chi = [&](double p) {
        const double es = e * std::sin(p);
        return 2 * std::atan(std::tan(kPi / 4 + p / 2) * std::pow((1 - es) / (1 + es), e / 2)) - kPi / 2;
    };
    // Shrinks from 1 at the equator to 0 at the north pole, so it serves as the distance from the
    // pole before scaling.
    auto ts = [&](double p) {
        const double es = e * std::sin(p);
        return std::tan(kPi / 4 - p / 2) / std::pow((1 - es) / (1 + es), e / 2);
    };
    double x = 0, y = 0;
    // The tolerance absorbs rounding from the conversion of 90 degrees to radians.
    const bool polar = std::fabs(std::fabs(lat0_) - kPi / 2) < 1e-10;
    if (polar) {
        const bool south = lat0_ < 0;
        // At the south pole the formulas run on the mirrored latitude.
        const double p = south ? -phi : phi;
        const double phiTs = std::fabs(trueScaleLat_);
        double A;
        // With true scale at the pole the quotient below would be 0 over 0, so the other branch
        // uses its limit, with k0_ as the scale there.
        if (std::fabs(phiTs - kPi / 2) >= 1e-10) {
            const double st = std::sin(phiTs);
            A = std::cos(phiTs) / ts(phiTs) / std::sqrt(1 - e2 * st * st);
        } else {
            A = 2 * k0_ / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
        }
        const double rho = A * ts(p);
        x = rho * std::sin(lam);
        // The lon0_ meridian runs downwards from the north pole and upwards from the south pole.
        y = south ? rho * std::cos(lam) : -rho * std::cos(lam);
    } else {
        // At the equator X1 = 0 and A = 2 * k0_ are the values the oblique formulas tend to as
        // lat0_ nears 0.
        const bool oblique = std::fabs(lat0_) > 1e-10;
        const double X1 = oblique ? chi(lat0_) : 0.0;
        const double s0 = std::sin(lat0_);
        const double A = oblique ? 2 * k0_ * std::cos(lat0_) / std::sqrt(1 - e2 * s0 * s0) : 2 * k0_;
        const double X = chi(phi);
        // At the origin the bracket is 2 and both x and y come out as 0, so the result is just the
        // offsets. Towards the opposite point of the globe the bracket nears 0 and k grows without
        // bound.
        const double k = A / (std::cos(X1) * (1 + std::sin(X1) * std::sin(X) + std::cos(X1) * std::cos(X) * std::cos(lam)));
        x = k * std::cos(X) * std::sin(lam);
        y = k * (std::cos(X1) * std::sin(X) - std::sin(X1) * std::cos(X) * std::cos(lam));
    }
    return {offset1_ + a_ * x, offset2_ + a_ * y, 0.0};
}

// Works in two steps: the ellipsoid is mapped conformally to a sphere, and the sphere is then
// projected to the plane. C stretches longitudes, chi0 is the origin's latitude on the sphere, and
// rc is the sphere's radius as a fraction of a_.
ProjectedXY CMapCoordSys::DoubleStereographic(double phi, double lam) const {
    const double e = e_, e2 = e2_;
    const double sphi = std::sin(lat0_), cphi = std::cos(lat0_);
    const double C = std::sqrt(1 + e2 * std::pow(cphi, 4) / (1 - e2));
    const double chi0 = std::asin(sphi / C);
    const double rc = std::sqrt(1 - e2) / (1 - e2 * sphi * sphi);
    const double ratexp = C * e / 2;
    // K is chosen so that phi = lat0_ gives exactly chi = chi0; without it the origin would not
    // land on the offsets.
    const double K = std::tan(chi0 / 2 + kPi / 4) /
                     (std::pow(std::tan(lat0_ / 2 + kPi / 4), C) * std::pow((1 - e * sphi) / (1 + e * sphi), ratexp));
    const double es = e * std::sin(phi);
    const double chi =
        2 * std::atan(K * std::pow(std::tan(phi / 2 + kPi / 4), C) * std::pow((1 - es) / (1 + es), ratexp)) - kPi / 2;
    const double L = C * lam;
    const double k = k0_ * 2 * rc /
                     (1 + std::sin(chi0) * std::sin(chi) + std::cos(chi0) * std::cos(chi) * std::cos(L));
    const double x = k * std::cos(chi) * std::sin(L);
    const double y = k * (std::cos(chi0) * std::sin(chi) - std::sin(chi0) * std::cos(chi) * std::cos(L));
    return {offset1_ + a_ * x, offset2_ + a_ * y, 0.0};
}

}  // namespace pelagor::gis
