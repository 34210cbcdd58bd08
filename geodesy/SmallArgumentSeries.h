// sinh and cosh of a small argument by their series, to the last bit while
// |x| < 0.1: cheaper than an exponential and a division. The caller keeps the
// functions for larger arguments.
#pragma once

namespace geo {

inline void SinhCoshSeries(double x, double& sh, double& ch)
{
    const double x2 = x * x;
    sh = x + x * x2 * (1.0 / 6 + x2 * (1.0 / 120 + x2 * (1.0 / 5040 + x2 * (1.0 / 362880))));
    ch = 1 + x2 * (0.5 + x2 * (1.0 / 24 + x2 * (1.0 / 720 + x2 * (1.0 / 40320 + x2 * (1.0 / 3628800)))));
}

}  // namespace geo
