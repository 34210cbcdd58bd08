// The conformal latitude of an ellipsoid and the way back to the geodetic
// latitude, shared by the transverse Mercator and the stereographic kinds.
#pragma once

#include <cmath>

namespace geo {

// Third flattening n = (a - b) / (a + b) of an ellipsoid given as 1/f.
inline double ThirdFlattening(double invF) { return 1.0 / (2.0 * invF - 1.0); }

// Coefficients of phi = chi + sum d[k] sin(2(k+1) chi) in powers of n, to n^6:
// within a unit in the last place for the earth's ellipsoids (n < 1/300).
struct ConformalToGeodetic {
    double d[6] = {};
    bool seriesHolds = false;  // false for ellipsoids so flat that the series is no longer exact
    double e = 0;              // eccentricity, for the iteration that serves them

    ConformalToGeodetic() : ConformalToGeodetic(298.257223563) {}
    explicit ConformalToGeodetic(double invF)
    {
        const double f = 1.0 / invF;
        e = std::sqrt(f * (2.0 - f));
        const double n = ThirdFlattening(invF), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
        d[0] = 2 * n - 2.0 / 3 * n2 - 2 * n3 + 116.0 / 45 * n4 + 26.0 / 45 * n5 - 2854.0 / 675 * n6;
        d[1] = 7.0 / 3 * n2 - 8.0 / 5 * n3 - 227.0 / 45 * n4 + 2704.0 / 315 * n5 + 2323.0 / 945 * n6;
        d[2] = 56.0 / 15 * n3 - 136.0 / 35 * n4 - 1262.0 / 105 * n5 + 73814.0 / 2835 * n6;
        d[3] = 4279.0 / 630 * n4 - 332.0 / 35 * n5 - 399572.0 / 14175 * n6;
        d[4] = 4174.0 / 315 * n5 - 144838.0 / 6237 * n6;
        d[5] = 601676.0 / 22275 * n6;
        seriesHolds = std::fabs(n) < 1.0 / 300;
    }

    // The geodetic latitude of the conformal latitude chi given by its sine
    // and cosine (cosine >= 0), in radians.
    double Geodetic(double sinChi, double cosChi) const
    {
        // atan of the quotient is atan2 for a positive cosine, and cheaper.
        const double chi = cosChi > 0 ? std::atan(sinChi / cosChi) : std::atan2(sinChi, cosChi);
        if (!seriesHolds) return Iterated(chi);
        // Clenshaw's sum of d[k] sin(2(k+1) chi) from sin 2chi and cos 2chi.
        const double s2 = 2 * sinChi * cosChi, c2 = (cosChi - sinChi) * (cosChi + sinChi);
        const double twoC = 2 * c2;
        double b1 = 0, b2 = 0;
        for (int k = 5; k >= 0; --k) {
            const double b0 = twoC * b1 - b2 + d[k];
            b2 = b1;
            b1 = b0;
        }
        return chi + s2 * b1;
    }

private:
    // phi = 2 atan(tan(pi/4 + chi/2) ((1 + e sin phi) / (1 - e sin phi))^(e/2)) - pi/2,
    // to the rounding of the last pass.
    double Iterated(double chi) const
    {
        const double psi = std::atanh(std::sin(chi));
        double phi = chi;
        for (int pass = 0; pass < 60; ++pass) {
            const double next = std::atan(std::sinh(psi + e * std::atanh(e * std::sin(phi))));
            if (std::fabs(next - phi) <= 1e-15 || !std::isfinite(next)) return next;
            phi = next;
        }
        return phi;
    }
};

}  // namespace geo
