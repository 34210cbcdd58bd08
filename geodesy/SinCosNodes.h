// sin and cos of an angle within two radians from a table of their values at
// every 64th of a radian and short series in the remainder: within a unit in
// the last place, like the library's sincos, without its call and its range
// reduction. A caller that needs the sine and cosine of a second angle a few
// thousandths from the first keeps the node and moves the remainder.
#pragma once

#include <cmath>

namespace geo {

namespace sincos_nodes {

constexpr int kPerRadian = 64;
constexpr int kLimit = 128;  // nodes k / 64 for |k| <= 128: two radians either way

struct Table {
    double sin[2 * kLimit + 1] = {};
    double cos[2 * kLimit + 1] = {};
};

// Taylor's series in long double, made by the compiler: at two radians the
// terms fall below 1e-30 of the sum well before the fortieth, and the sum
// rounds once to double.
constexpr Table MakeTable()
{
    Table t;
    for (int k = -kLimit; k <= kLimit; ++k) {
        const long double x = static_cast<long double>(k) / kPerRadian;
        long double term = x, s = 0, c = 0, cterm = 1;
        for (int n = 1; n < 60; n += 2) {
            s += term;
            c += cterm;
            term *= -x * x / ((n + 1) * (n + 2));
            cterm *= -x * x / (n * (n + 1));
        }
        t.sin[k + kLimit] = static_cast<double>(s);
        t.cos[k + kLimit] = static_cast<double>(c);
    }
    return t;
}

inline constexpr Table kTable = MakeTable();

}  // namespace sincos_nodes

// The node nearest x (k / 64) and the remainder x - k / 64, exact; false
// beyond two radians, where the caller takes the library's functions.
inline bool NearestSinCosNode(double x, int& node, double& rest)
{
    if (!(std::fabs(x) < 2.0)) return false;
    node = static_cast<int>(x * sincos_nodes::kPerRadian + (x >= 0 ? 0.5 : -0.5));
    rest = x - node * (1.0 / sincos_nodes::kPerRadian);
    return true;
}

// How far from its node SinCosFromNode reaches: within 0.02 the series of
// sin rest and of 1 - cos rest leave out terms under 1e-19 of them.
constexpr double kNodeReach = 0.02;

// sin and cos of node / 64 + rest, for |rest| < kNodeReach.
inline void SinCosFromNode(int node, double rest, double& s, double& c)
{
    const double sk = sincos_nodes::kTable.sin[node + sincos_nodes::kLimit];
    const double ck = sincos_nodes::kTable.cos[node + sincos_nodes::kLimit];
    // sin rest = rest + sm and cos rest = 1 - omc, each polynomial split in
    // two halves that are computed side by side.
    const double d2 = rest * rest, d3 = rest * d2, d4 = d2 * d2;
    const double sm = -d3 * ((1.0 / 6 - d2 * (1.0 / 120)) + d4 * (1.0 / 5040));
    const double omc = d2 * ((0.5 - d2 * (1.0 / 24)) + d4 * (1.0 / 720 - d2 * (1.0 / 40320)));
    s = (sk + ck * rest) + (ck * sm - sk * omc);
    c = (ck - sk * rest) - (sk * sm + ck * omc);
}

}  // namespace geo
