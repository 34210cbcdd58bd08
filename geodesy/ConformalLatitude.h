// The conformal latitude of an ellipsoid and the way back to the geodetic
// latitude, shared by the transverse Mercator and the stereographic kinds.
#pragma once

#include <cmath>

namespace geo {

// Third flattening n = (a - b) / (a + b) of an ellipsoid given as 1/f.
inline double ThirdFlattening(double invF) { return 1.0 / (2.0 * invF - 1.0); }

// A series sum a[k] sin(2(k+1) x), k = 0..5, is sin 2x times a polynomial of
// degree 5 in cos 2x (through the Chebyshev polynomials of the second kind);
// its coefficients, lowest first. Evaluated by Estrin's scheme the polynomial
// takes three dependent steps where Clenshaw's recurrence takes six.
inline void SineSeriesAsPolynomial(const double a[6], double p[6])
{
    p[0] = a[0] - a[2] + a[4];
    p[1] = 2 * a[1] - 4 * a[3] + 6 * a[5];
    p[2] = 4 * a[2] - 12 * a[4];
    p[3] = 8 * a[3] - 32 * a[5];
    p[4] = 16 * a[4];
    p[5] = 32 * a[5];
}

inline double Polynomial5(const double p[6], double c)
{
    const double c2 = c * c;
    return (p[0] + p[1] * c) + c2 * ((p[2] + p[3] * c) + c2 * (p[4] + p[5] * c));
}

// Degree 8 by Estrin's scheme: four dependent steps where Horner's rule takes eight.
inline double Polynomial8(const double c[9], double u)
{
    const double u2 = u * u, u4 = u2 * u2;
    const double low = (c[0] + c[1] * u) + u2 * (c[2] + c[3] * u);
    const double high = (c[4] + c[5] * u) + u2 * (c[6] + c[7] * u);
    return low + u4 * (high + u4 * c[8]);
}

// sinh and cosh of B = e atanh(z) for z = e sin(phi), the step from the
// geodetic latitude to the conformal one (tan chi = tan phi cosh B - sec phi
// sinh B), as two series in z composed once per ellipsoid: one step where an
// atanh and then a sinh and cosh took two, one after the other. Each is
// truncated past z^17: while e < 0.1 (every earth ellipsoid) |z| < 0.1 and the
// first term left out is under 1e-18 of the sum.
struct ConformalHyperbolic {
    double sh[9] = {}, ch[9] = {};  // sinh B = z (sh[0] + sh[1] z^2 + ...), cosh B = ch[0] + ch[1] z^2 + ...
    bool holds = false;             // false for an eccentricity of 0.1 or more: the functions serve

    constexpr ConformalHyperbolic() = default;
    explicit ConformalHyperbolic(double e)
    {
        holds = e < 0.1;
        constexpr int kTerms = 18;  // powers of z from 0 to 17
        double y[kTerms] = {}, term[kTerms] = {}, odd[kTerms] = {}, even[kTerms] = {};
        for (int j = 1; j < kTerms; j += 2) y[j] = e / j;  // e atanh(z)
        term[0] = 1;                                       // y^n / n!, from n = 0
        for (int n = 0; n < kTerms; ++n) {
            double* sum = n % 2 ? odd : even;
            for (int i = 0; i < kTerms; ++i) sum[i] += term[i];
            double next[kTerms] = {};
            for (int i = 0; i < kTerms; ++i)
                for (int j = 1; i + j < kTerms; j += 2) next[i + j] += term[i] * y[j];
            for (int i = 0; i < kTerms; ++i) term[i] = next[i] / (n + 1);
        }
        for (int k = 0; k < 9; ++k) {
            sh[k] = odd[2 * k + 1];
            ch[k] = even[2 * k];
        }
    }

    // sinh B and cosh B themselves, for z = e sin phi (only while holds).
    void SinhCosh(double z, double& sinhB, double& coshB) const
    {
        const double u = z * z;
        sinhB = z * Polynomial8(sh, u);
        coshB = Polynomial8(ch, u);
    }
    // sin chi and cos chi times one positive factor, from sin phi and cos phi
    // (only while holds): cos phi tan chi = sin phi cosh B - sinh B. Finite at the poles.
    void ScaledSinCos(double sinPhi, double cosPhi, double e, double& sc, double& cc) const
    {
        const double z = e * sinPhi, u = z * z;
        sc = sinPhi * Polynomial8(ch, u) - z * Polynomial8(sh, u);
        cc = cosPhi;
    }
    // The same with the factor itself: sc^2 + cc^2 = (cosh B - sin phi sinh B)^2.
    void ScaledSinCos(double sinPhi, double cosPhi, double e, double& sc, double& cc, double& factor) const
    {
        const double z = e * sinPhi, u = z * z, coshB = Polynomial8(ch, u), sinhB = z * Polynomial8(sh, u);
        sc = sinPhi * coshB - sinhB;
        cc = cosPhi;
        factor = coshB - sinPhi * sinhB;
    }
};

// Coefficients of phi = chi + sum d[k] sin(2(k+1) chi) in powers of n, to n^6:
// within a unit in the last place for the earth's ellipsoids (n < 1/300).
struct ConformalToGeodetic {
    double d[6] = {};
    double poly[6] = {};       // the same series as a polynomial in cos 2chi
    bool seriesHolds = false;  // false for ellipsoids so flat that the series is no longer exact
    double e = 0;              // eccentricity, for the iteration that serves them

    constexpr ConformalToGeodetic() = default;  // empty: set from an ellipsoid before use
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
        SineSeriesAsPolynomial(d, poly);
        seriesHolds = std::fabs(n) < 1.0 / 300;
    }

    // The geodetic latitude of the conformal latitude chi given by its sine
    // and cosine (cosine >= 0), in radians.
    double Geodetic(double sinChi, double cosChi) const
    {
        if (!seriesHolds) return Iterated(sinChi, cosChi);
        // atan of the quotient is atan2 for a positive cosine, and cheaper.
        const double chi = cosChi > 0 ? std::atan(sinChi / cosChi) : std::atan2(sinChi, cosChi);
        const double s2 = 2 * sinChi * cosChi, c2 = (cosChi - sinChi) * (cosChi + sinChi);
        return chi + s2 * Polynomial5(poly, c2);
    }

    // The same given chi itself beside its sine and cosine: no arctangent.
    double GeodeticOfAngle(double chi, double sinChi, double cosChi) const
    {
        if (!seriesHolds) return Iterated(sinChi, cosChi);
        const double s2 = 2 * sinChi * cosChi, c2 = (cosChi - sinChi) * (cosChi + sinChi);
        return chi + s2 * Polynomial5(poly, c2);
    }

private:
    // By Newton's method on the tangents: tan chi = tan phi cosh B - sec phi
    // sinh B with B = e atanh(e sin phi), whose derivative in tan phi is
    // (1 - e^2) sec chi sec phi / (1 + (1 - e^2) tan^2 phi). Worked on the
    // tangents the poles lose nothing: by the sine of chi, which rounds to 1
    // within centimetres of a pole, the last of them would be gone.
    double Iterated(double sinChi, double cosChi) const
    {
        if (!(cosChi > 0)) return std::atan2(sinChi, cosChi);  // the pole itself, or NaN
        const double target = sinChi / cosChi, e2m = 1 - e * e;
        double tau = target / e2m;
        // Within 1e-100 of a pole that is the answer, and its square would overflow.
        if (!(std::fabs(tau) < 1e100)) return std::atan(tau);
        for (int pass = 0; pass < 40; ++pass) {
            const double secPhi = std::hypot(1.0, tau);
            const double sinhB = std::sinh(e * std::atanh(e * tau / secPhi));
            const double tauChi = tau * std::hypot(1.0, sinhB) - sinhB * secPhi;
            const double step =
                (target - tauChi) * (1 + e2m * tau * tau) / (e2m * secPhi * std::hypot(1.0, tauChi));
            tau += step;
            if (!(std::fabs(step) > 1e-15 * std::fmax(1.0, std::fabs(tau)))) break;
        }
        return std::atan(tau);
    }
};

}  // namespace geo
