/*
 * Judges rank on a scaled copy, leaving the caller's matrix untouched, by tracking the smallest
 * pivot met during elimination.
 */
#include "geodesy/NormalMatrixRank.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geodesy/Matrix.h"

bool NormalMatrixHasFullRank(const CMatrix& normal) {
    const unsigned n = normal.Rows();
    if (n == 0 || normal.Cols() != n) return false;
    std::vector<double> d(n);
    for (unsigned i = 0; i < n; ++i) {
        const double v = normal.GetAt(i, i);
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // diagonals.
        if (!(v > 0) || !std::isfinite(v)) return false;
        d[i] = 1.0 / std::sqrt(v);
    }
    std::vector<double> a(static_cast<size_t>(n) * n);
    // Scaling removes the units: diagonal 4 and 1e12 with 2e6 off it becomes all ones, whose
    // second pivot drops to about 0.
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) a[i * n + j] = normal.GetAt(i, j) * d[i] * d[j];
    double smallest = INFINITY;
    for (unsigned k = 0; k < n; ++k) {
        unsigned pr = k, pc = k;
        double best = -1;
        for (unsigned i = k; i < n; ++i)
            for (unsigned j = k; j < n; ++j)
                if (std::fabs(a[i * n + j]) > best) {
                    best = std::fabs(a[i * n + j]);
                    pr = i;
                    pc = j;
                }
        if (!std::isfinite(best)) return false;
        smallest = std::fmin(smallest, best);
        // The whole remaining block is zero, so going on would divide by zero; smallest is already
        // 0 and the result false.
        if (best == 0) break;
        for (unsigned j = 0; j < n; ++j) std::swap(a[k * n + j], a[pr * n + j]);
        for (unsigned i = 0; i < n; ++i) std::swap(a[i * n + k], a[i * n + pc]);
        for (unsigned i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / a[k * n + k];
            for (unsigned j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
        }
    }
    return smallest >= 2e-15;
}
