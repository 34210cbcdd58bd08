// Functions of a small argument by their series, to the last bit while
// |x| < 0.1: cheaper than the library's calls. The caller keeps the functions
// for larger arguments.
#pragma once

namespace geo {

inline void SinhCoshSeries(double x, double& sh, double& ch)
{
    const double x2 = x * x;
    sh = x + x * x2 * (1.0 / 6 + x2 * (1.0 / 120 + x2 * (1.0 / 5040 + x2 * (1.0 / 362880))));
    ch = 1 + x2 * (0.5 + x2 * (1.0 / 24 + x2 * (1.0 / 720 + x2 * (1.0 / 40320 + x2 * (1.0 / 3628800)))));
}

// sin and cos of a longitude from the central meridian within 0.1 (nearly six
// degrees), with 1 - cos x beside them, whole: taken from the cosine it would
// lose its leading digits.
inline void SinCosVersSeries(double x, double& s, double& c, double& vers)
{
    const double x2 = x * x;
    s = x - x * x2 * (1.0 / 6 - x2 * (1.0 / 120 - x2 * (1.0 / 5040 - x2 * (1.0 / 362880 - x2 * (1.0 / 39916800)))));
    vers = x2 * (0.5 - x2 * (1.0 / 24 - x2 * (1.0 / 720 - x2 * (1.0 / 40320 - x2 * (1.0 / 3628800 - x2 * (1.0 / 479001600))))));
    c = 1 - vers;
}

// The same without 1 - cos x.
inline void SinCosSeries(double x, double& s, double& c)
{
    double vers;
    SinCosVersSeries(x, s, c, vers);
}

// atanh: the first term left out, x^19 / 19, is under 1e-20; Estrin's scheme
// as in AsinhSeries below.
inline double AtanhSeries(double x)
{
    const double u = x * x, u2 = u * u, u4 = u2 * u2;
    const double a = (1.0 / 3 + 1.0 / 5 * u) + u2 * (1.0 / 7 + 1.0 / 9 * u);
    const double b = (1.0 / 11 + 1.0 / 13 * u) + u2 * (1.0 / 15 + 1.0 / 17 * u);
    return x + x * u * (a + u4 * b);
}

// asinh: the first term left out, x^19 times 0.0098, is under 1e-20. The
// polynomial in x^2 by Estrin's scheme, three dependent steps where Horner's
// rule takes eight.
inline double AsinhSeries(double x)
{
    const double u = x * x, u2 = u * u, u4 = u2 * u2;
    const double a = (-1.0 / 6 + 3.0 / 40 * u) + u2 * (-5.0 / 112 + 35.0 / 1152 * u);
    const double b = (-63.0 / 2816 + 231.0 / 13312 * u) + u2 * (-143.0 / 10240 + 6435.0 / 557056 * u);
    return x + x * u * (a + u4 * b);
}

}  // namespace geo
