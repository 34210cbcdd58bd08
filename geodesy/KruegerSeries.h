// The transverse Mercator by Krüger's series in the third flattening n, to
// n^6: exact to a few nanometres within thousands of kilometres of the central
// meridian, both ways, without iterating. Coordinates here are divided by the
// rectifying radius: xi along the meridian, eta across it.
#pragma once

#include "geodesy/ConformalLatitude.h"

namespace geo {

// How far across the meridian the series reach, in the spherical eta' of the
// conformal sphere: out to 1.5 (some 9,500 km) they hold to 0.2 mm. Beyond lie
// the singular points on the equator, 90 degrees from the meridian, where eta'
// grows without bound and the series' output means nothing; so the reach is
// decided on eta' itself, before the series, both ways.
inline constexpr double kSeriesMaxEtaPrime = 1.5;
inline constexpr double kSeriesMaxSinhEtaPrime = 2.1292794550948173;  // sinh 1.5

struct KruegerSeries {
    double e = 0;           // eccentricity
    double rectifying = 0;  // rectifying radius over the semi-major axis
    double alpha[6] = {};   // conformal -> rectifying
    double beta[6] = {};    // rectifying -> conformal
    double alphaPoly[6] = {}, betaPoly[6] = {};  // the two as polynomials in cos 2zeta
    ConformalToGeodetic back;
    ConformalHyperbolic toConformal;
    // The conformal latitude less the geodetic, sum c[k] sin(2(k+1) phi), as sin 2phi
    // times a polynomial in cos 2phi (while toConformal holds).
    double chiPoly[6] = {};

    constexpr KruegerSeries() = default;  // empty: set from an ellipsoid before use
    explicit KruegerSeries(double invF);

    // Geodetic latitude (by its sine and cosine) and longitude from the central
    // meridian (by its sine and cosine) to xi and eta; NaN for both beyond the
    // series' reach.
    void Forward(double sinPhi, double cosPhi, double sinLam, double cosLam, double& xi, double& eta) const;
    // The same within 0.1 of the central meridian (cosLam > 0.995), with the
    // latitude in radians beside its sine and cosine and 1 - cosLam whole
    // (versLam), by series only: no library call. Only while toConformal.holds.
    void ForwardNear(double phi, double sinPhi, double cosPhi, double sinLam, double cosLam, double versLam,
                     double& xi, double& eta) const;
    // The same with the longitude from the central meridian itself, under 0.1.
    void ForwardNearOfAngle(double phi, double sinPhi, double cosPhi, double lam, double& xi, double& eta) const;
    // xi and eta back to the geodetic latitude and the longitude from the
    // central meridian, in radians; NaN for all where the point lies beyond the
    // series' reach (eta' past it).
    void Inverse(double xi, double eta, double& phi, double& lam) const;
    // The same with the sines and cosines of the latitude and the longitude,
    // which come nearly free.
    void Inverse(double xi, double eta, double& phi, double& lam, double& sinPhi, double& cosPhi, double& sinLam,
                 double& cosLam) const;
};

}  // namespace geo
