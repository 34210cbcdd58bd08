#include "geodesy/KruegerSeries.h"

#include <cmath>
#include <limits>

#include "geodesy/FusedMultiplyAdd.h"
#include "geodesy/SinCosNodes.h"
#include "geodesy/SmallArgumentSeries.h"

namespace geo {

namespace {

// The sum of a[k] sin(2(k+1) zeta) for the complex zeta = xi + i eta, given
// sin, cos of 2 xi and sinh, cosh of 2 eta and the series as a polynomial in
// cos 2zeta; adds it to (xi, eta).
inline void AddSineSeries(const double p[6], double s2, double c2, double sh2, double ch2, double& xi, double& eta) {
    // w = cos(2 zeta) = cos 2xi cosh 2eta - i sin 2xi sinh 2eta
    const double wr = c2 * ch2, wi = -s2 * sh2;
    // Estrin's scheme on complex numbers: (p0 + p1 w) + w^2 ((p2 + p3 w) + w^2 (p4 + p5 w)).
    const double w2r = wr * wr - wi * wi, w2i = 2 * wr * wi;
    const double e0r = p[0] + p[1] * wr, e0i = p[1] * wi;
    const double e1r = p[2] + p[3] * wr, e1i = p[3] * wi;
    const double e2r = p[4] + p[5] * wr, e2i = p[5] * wi;
    const double tr = e1r + (w2r * e2r - w2i * e2i), ti = e1i + (w2r * e2i + w2i * e2r);
    const double sumR = e0r + (w2r * tr - w2i * ti), sumI = e0i + (w2r * ti + w2i * tr);
    // sin(2 zeta) = sin 2xi cosh 2eta + i cos 2xi sinh 2eta
    const double sr = s2 * ch2, si = c2 * sh2;
    xi += sr * sumR - si * sumI;
    eta += sr * sumI + si * sumR;
}

// The coefficients of chi - phi = sum c[k] sin(2(k+1) phi) from the exact
// conformal latitude, by the sine transform of its values at 32 midpoints of a
// quarter turn, in long double. The transform gives each harmonic exactly (the
// higher ones fold in only past the 60th); the seventh, left out, is under
// 1e-16 of a radian for the earth's ellipsoids.
void ConformalFromGeodetic(double e, double c[6]) {
    constexpr int kPoints = 32;
    constexpr long double kQuarterTurn = 1.570796326794896619231321691639751442L;
    const long double el = e;
    long double sum[6] = {};
    for (int j = 0; j < kPoints; ++j) {
        const long double phi = (j + 0.5L) * kQuarterTurn / kPoints;
        const long double s = std::sin(phi), b = el * std::atanh(el * s);
        const long double chi = std::atan2(s * std::cosh(b) - std::sinh(b), std::cos(phi));
        for (int k = 0; k < 6; ++k) sum[k] += (chi - phi) * std::sin(2 * (k + 1) * phi);
    }
    for (int k = 0; k < 6; ++k) c[k] = static_cast<double>(2 * sum[k] / kPoints);
}

// sin and cos of a small angle, sinh and cosh of a small argument, by their
// series: below 0.004 the first term left out is under 1e-17.
constexpr double kSmall = 0.004;
inline void SinCosSmall(double d, double& s, double& c) {
    const double d2 = d * d;
    s = d - d * d2 * (1.0 / 6 - d2 * (1.0 / 120));
    c = 1 - d2 * (0.5 - d2 * (1.0 / 24));
}
inline void SinhCoshSmall(double d, double& s, double& c) {
    const double d2 = d * d;
    s = d + d * d2 * (1.0 / 6 + d2 * (1.0 / 120));
    c = 1 + d2 * (0.5 + d2 * (1.0 / 24));
}

// atan by its series below 0.1 (a longitude within a zone and well beyond
// it), where the first term left out is under 1e-18 of the sum; the
// polynomial in v^2 by Estrin's scheme.
inline double AtanSeries(double v) {
    const double u = v * v, u2 = u * u, u4 = u2 * u2;
    const double low = (1.0 / 3 - u * (1.0 / 5)) + u2 * (1.0 / 7 - u * (1.0 / 9));
    const double high = (1.0 / 11 - u * (1.0 / 13)) + u2 * (1.0 / 15 - u * (1.0 / 17));
    return v - v * u * (low + u4 * high);
}
inline double AtanOf(double v) { return std::fabs(v) < 0.1 ? AtanSeries(v) : std::atan(v); }

// atan of the small angle (under 0.0025) between xi' and the conformal
// latitude: the first term left out, t^7 / 7, is under 1e-19.
inline double AtanOfSmall(double t) {
    const double t2 = t * t;
    return t - t * t2 * (1.0 / 3 - t2 * (1.0 / 5));
}

}  // namespace

KruegerSeries::KruegerSeries(double invF) : back(invF) {
    const double f = 1.0 / invF;
    e = std::sqrt(f * (2.0 - f));
    toConformal = ConformalHyperbolic(e);
    if (toConformal.holds) {
        double c[6];
        ConformalFromGeodetic(e, c);
        SineSeriesAsPolynomial(c, chiPoly);
    }
    const double n = ThirdFlattening(invF), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    rectifying = (1 + n2 / 4 + n4 / 64 + n6 / 256) / (1 + n);
    alpha[0] = n / 2 - 2.0 / 3 * n2 + 5.0 / 16 * n3 + 41.0 / 180 * n4 - 127.0 / 288 * n5 + 7891.0 / 37800 * n6;
    alpha[1] = 13.0 / 48 * n2 - 3.0 / 5 * n3 + 557.0 / 1440 * n4 + 281.0 / 630 * n5 - 1983433.0 / 1935360 * n6;
    alpha[2] = 61.0 / 240 * n3 - 103.0 / 140 * n4 + 15061.0 / 26880 * n5 + 167603.0 / 181440 * n6;
    alpha[3] = 49561.0 / 161280 * n4 - 179.0 / 168 * n5 + 6601661.0 / 7257600 * n6;
    alpha[4] = 34729.0 / 80640 * n5 - 3418889.0 / 1995840 * n6;
    alpha[5] = 212378941.0 / 319334400 * n6;
    beta[0] = -(n / 2 - 2.0 / 3 * n2 + 37.0 / 96 * n3 - 1.0 / 360 * n4 - 81.0 / 512 * n5 + 96199.0 / 604800 * n6);
    beta[1] = -(1.0 / 48 * n2 + 1.0 / 15 * n3 - 437.0 / 1440 * n4 + 46.0 / 105 * n5 - 1118711.0 / 3870720 * n6);
    beta[2] = -(17.0 / 480 * n3 - 37.0 / 840 * n4 - 209.0 / 4480 * n5 + 5569.0 / 90720 * n6);
    beta[3] = -(4397.0 / 161280 * n4 - 11.0 / 504 * n5 - 830251.0 / 7257600 * n6);
    beta[4] = -(4583.0 / 161280 * n5 - 108847.0 / 3991680 * n6);
    beta[5] = -(20648693.0 / 638668800 * n6);
    SineSeriesAsPolynomial(alpha, alphaPoly);
    SineSeriesAsPolynomial(beta, betaPoly);
}

GEO_PER_POINT void KruegerSeries::Forward(double sinPhi, double cosPhi, double sinLam, double cosLam,
                                          double& xi, double& eta) const {
    // The conformal latitude by its tangent, tau' = tau sqrt(1 + s^2) - s sqrt(1 + tau^2)
    // with s = sinh(e atanh(e sin phi)), written with cos phi as a factor so
    // that the poles stay finite: sin chi and cos chi, scaled by the same
    // positive factor, which cancels below.
    double sc, cc;
    if (toConformal.holds) {
        toConformal.ScaledSinCos(sinPhi, cosPhi, e, sc, cc);
    } else {
        const double s = std::sinh(e * std::atanh(e * sinPhi));
        sc = sinPhi * std::sqrt(1 + s * s) - s;
        cc = cosPhi;
    }
    // Spherical transverse Mercator on the conformal sphere.
    const double ccl = cc * cosLam;
    const double q = std::sqrt(sc * sc + ccl * ccl);  // cosh(eta') = r / q with r = sqrt(sc^2 + cc^2)
    const double r = std::sqrt(sc * sc + cc * cc);
    const double shEta = cc * sinLam / q;
    // Near the singular points the series turn to garbage that can land back
    // within any bound on eta: the reach is decided here, on the sphere.
    if (!(std::fabs(shEta) <= kSeriesMaxSinhEtaPrime)) {
        xi = eta = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double xiP = std::atan2(sc, ccl);
    const double etaP = std::asinh(shEta);
    // sin, cos of 2 xi' and sinh, cosh of 2 eta', without calling them.
    const double sinXi = sc / q, cosXi = ccl / q;
    const double chEta = r / q;
    const double s2 = 2 * sinXi * cosXi, c2 = (cosXi - sinXi) * (cosXi + sinXi);
    const double sh2 = 2 * shEta * chEta, ch2 = chEta * chEta + shEta * shEta;
    xi = xiP;
    eta = etaP;
    AddSineSeries(alphaPoly, s2, c2, sh2, ch2, xi, eta);
}

namespace {

[[gnu::always_inline]] inline void ForwardNearOf(const KruegerSeries& k, double phi, double sinPhi, double cosPhi,
                                                 double sinLam, double cosLam, double versLam, double& xi,
                                                 double& eta) {
    // The conformal latitude chi from its series in phi; its sine and cosine
    // by turning phi's through chi - phi, under 0.0034 for the earth's
    // ellipsoids.
    const double d = 2 * sinPhi * cosPhi * Polynomial5(k.chiPoly, (cosPhi - sinPhi) * (cosPhi + sinPhi));
    double sd, cd;
    SinCosSmall(d, sd, cd);
    const double s = sinPhi * cd + cosPhi * sd, c = cosPhi * cd - sinPhi * sd;
    // Spherical transverse Mercator on the conformal sphere: tan xi' =
    // tan chi / cos lam and tanh eta' = cos chi sin lam, without a call. xi'
    // is chi plus an angle under 0.0025 whose tangent is s c (1 - cos lam) /
    // (s^2 + c^2 cos lam); the series want only the double angles of xi' and
    // eta', rational in s, c and lam over q^2 = s^2 + c^2 cos^2 lam
    // (= 1 - tanh^2 eta'). One division serves both denominators, and no root
    // is taken.
    const double cl = c * cosLam, th = c * sinLam;
    const double q2 = s * s + cl * cl, den = s * s + c * cl;
    const double inv = 1 / (q2 * den), invQ2 = inv * den;
    xi = (phi + d) + AtanOfSmall(s * c * versLam * (inv * q2));
    eta = AtanhSeries(th);
    const double s2 = 2 * s * cl * invQ2, c2 = (cl - s) * (cl + s) * invQ2;
    const double sh2 = 2 * th * invQ2, ch2 = (1 + th * th) * invQ2;
    AddSineSeries(k.alphaPoly, s2, c2, sh2, ch2, xi, eta);
}

}  // namespace

GEO_PER_POINT void KruegerSeries::ForwardNear(double phi, double sinPhi, double cosPhi, double sinLam, double cosLam,
                                              double versLam, double& xi, double& eta) const {
    ForwardNearOf(*this, phi, sinPhi, cosPhi, sinLam, cosLam, versLam, xi, eta);
}

// The longitude's sine and cosine by their series here, where they fuse.
GEO_PER_POINT void KruegerSeries::ForwardNearOfAngle(double phi, double sinPhi, double cosPhi, double lam, double& xi,
                                                     double& eta) const {
    double sinLam, cosLam, versLam;
    SinCosVersSeries(lam, sinLam, cosLam, versLam);
    ForwardNearOf(*this, phi, sinPhi, cosPhi, sinLam, cosLam, versLam, xi, eta);
}

namespace {

// The way back; the sines and cosines of the latitude and the longitude only
// where the caller takes them (the seven-parameter road): the projection alone
// saves their work.
struct LatLonTrig {
    double sinPhi, cosPhi, sinLam, cosLam;
};
template <bool kWithTrig>
[[gnu::always_inline]] inline void InverseOf(const KruegerSeries& k, double xi, double eta, double& phi, double& lam,
                                             LatLonTrig* trig) {
    // sin and cos of xi from the nearest node of a table; the latitude is a
    // few thousandths from xi, so the seven-parameter road takes its sine and
    // cosine from the same node.
    int node = 0;
    double rest = 0, sinXi, cosXi;
    const bool tabled = NearestSinCosNode(xi, node, rest);
    if (tabled) {
        SinCosFromNode(node, rest, sinXi, cosXi);
    } else {
        sinXi = std::sin(xi);
        cosXi = std::cos(xi);
    }
    double shEta, chEta;
    if (std::fabs(eta) < 0.1) {
        SinhCoshSeries(eta, shEta, chEta);  // within a zone and far beyond it
    } else {
        const double ex = std::exp(eta), rex = 1 / ex;
        shEta = (ex - rex) * 0.5;
        chEta = (ex + rex) * 0.5;
    }
    const double s2 = 2 * sinXi * cosXi, c2 = (cosXi - sinXi) * (cosXi + sinXi);
    const double sh2 = 2 * shEta * chEta, ch2 = chEta * chEta + shEta * shEta;
    double xiP = xi, etaP = eta;
    AddSineSeries(k.betaPoly, s2, c2, sh2, ch2, xiP, etaP);
    // The forward's reach, on the same eta'.
    if (!(std::fabs(etaP) <= kSeriesMaxEtaPrime)) {
        phi = lam = std::numeric_limits<double>::quiet_NaN();
        if constexpr (kWithTrig)
            trig->sinPhi = trig->cosPhi = trig->sinLam = trig->cosLam = phi;
        return;
    }
    // The series moves xi and eta by a few thousandths: their sines and
    // hyperbolic sines follow by the addition theorems, without calling them.
    double sinXiP, cosXiP, shEtaP, chEtaP;
    const double dXi = xiP - xi, dEta = etaP - eta;
    if (std::fabs(dXi) < kSmall && std::fabs(dEta) < kSmall) {
        double sd, cd, shd, chd;
        SinCosSmall(dXi, sd, cd);
        SinhCoshSmall(dEta, shd, chd);
        sinXiP = sinXi * cd + cosXi * sd;
        cosXiP = cosXi * cd - sinXi * sd;
        shEtaP = shEta * chd + chEta * shd;
        chEtaP = chEta * chd + shEta * shd;
    } else {
        sinXiP = std::sin(xiP);
        cosXiP = std::cos(xiP);
        shEtaP = std::sinh(etaP);
        chEtaP = std::cosh(etaP);
    }
    // Spherical transverse Mercator back, then the conformal latitude back.
    const double q2 = shEtaP * shEtaP + cosXiP * cosXiP, q = std::sqrt(q2);
    if (k.back.seriesHolds && cosXiP > 0 && std::fabs(shEtaP) < 0.1 * cosXiP) {
        // Within 0.1 of the central meridian chi is xi' less an angle under
        // 0.0025, whose tangent is sin xi' (q - cos xi') / (cos xi' q +
        // sin^2 xi') with q - cos xi' = sinh^2 eta' / (q + cos xi'): no
        // arctangent of the whole latitude. sin chi = sin xi' / cosh eta' and
        // cos chi = q / cosh eta'; tan lam = sinh eta' / cos xi'.
        const double s = sinXiP, c = cosXiP, sh = shEtaP, r = 1 / chEtaP;
        const double t = s * sh * sh / ((q + c) * (c * q + s * s));
        phi = k.back.GeodeticOfAngle(xiP - AtanOfSmall(t), s * r, q * r);
        lam = AtanSeries(sh / c);
        if constexpr (kWithTrig) {
            // tan lam = sinh eta' / cos xi', so its sine and cosine are these.
            trig->sinLam = sh / q;
            trig->cosLam = c / q;
            const double restPhi = rest + (phi - xi);
            if (tabled && std::fabs(restPhi) < kNodeReach)
                SinCosFromNode(node, restPhi, trig->sinPhi, trig->cosPhi);
            else
                ::sincos(phi, &trig->sinPhi, &trig->cosPhi);
        }
        return;
    }
    const double r = 1 / chEtaP;
    phi = k.back.Geodetic(sinXiP * r, q * r);
    lam = cosXiP > 0 ? AtanOf(shEtaP / cosXiP) : std::atan2(shEtaP, cosXiP);
    if constexpr (kWithTrig) {
        trig->sinLam = shEtaP / q;
        trig->cosLam = cosXiP / q;
        ::sincos(phi, &trig->sinPhi, &trig->cosPhi);
    }
}

}  // namespace

GEO_PER_POINT void KruegerSeries::Inverse(double xi, double eta, double& phi, double& lam) const {
    InverseOf<false>(*this, xi, eta, phi, lam, nullptr);
}

GEO_PER_POINT void KruegerSeries::Inverse(double xi, double eta, double& phi, double& lam, double& sinPhi,
                                          double& cosPhi, double& sinLam, double& cosLam) const {
    LatLonTrig trig;
    InverseOf<true>(*this, xi, eta, phi, lam, &trig);
    sinPhi = trig.sinPhi;
    cosPhi = trig.cosPhi;
    sinLam = trig.sinLam;
    cosLam = trig.cosLam;
}

}  // namespace geo
