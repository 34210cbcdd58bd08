/*
 * Builds each product, transpose, scaled copy or inverse in a new object, leaving the operands
 * unchanged. Resize sets the validity flag, and copies carry it along. A size mismatch does not
 * clear it, so callers must compare sizes themselves.
 */
#include "geodesy/Matrix.h"

#include <cmath>
#include <utility>

#include "geodesy/GeoNotify.h"

// A zero dimension is refused and leaves the old contents and flag; success zeroes every element,
// even at an unchanged size.
int CMatrix::Resize(unsigned rows, unsigned cols) {
    if (rows == 0 || cols == 0) return 0;
    m_data.assign(static_cast<size_t>(rows) * cols, 0.0);
    m_rows = rows;
    m_cols = cols;
    m_valid = 1;
    return 1;
}

int CMatrix::SetAt(unsigned i, unsigned j, double v) {
    if (i >= m_rows || j >= m_cols) return 0;
    m_data[i * m_cols + j] = v;
    return 1;
}

CMatrix CMatrix::Multiply(const CMatrix& right) const {
    if (m_cols != right.m_rows) return right;
    CMatrix r;
    if (!r.Resize(m_rows, right.m_cols)) return r;
    for (unsigned i = 0; i < m_rows; ++i)
        for (unsigned j = 0; j < right.m_cols; ++j) {
            double s = 0;
            for (unsigned k = 0; k < m_cols; ++k) s += GetAt(i, k) * right.GetAt(k, j);
            r.m_data[i * r.m_cols + j] = s;
        }
    return r;
}

CMatrix CMatrix::Transpose() const {
    CMatrix r;
    if (!r.Resize(m_cols, m_rows)) return r;
    for (unsigned i = 0; i < m_rows; ++i)
        for (unsigned j = 0; j < m_cols; ++j) r.m_data[j * m_rows + i] = GetAt(i, j);
    return r;
}

CMatrix CMatrix::Scale(double s) const {
    CMatrix r(*this);
    for (double& v : r.m_data) v *= s;
    return r;
}

CMatrix CMatrix::Inverse() const {
    // A non-square matrix comes back as a plain copy, not marked invalid.
    if (m_rows != m_cols) return *this;
    const unsigned n = m_rows;
    CMatrix a(*this);
    std::vector<unsigned> pivRow(n), pivCol(n);
    auto at = [&](unsigned i, unsigned j) -> double& { return a.m_data[i * n + j]; };
    for (unsigned k = 0; k < n; ++k) {
        double best = 0;
        for (unsigned i = k; i < n; ++i)
            for (unsigned j = k; j < n; ++j) {
                const double m = std::fabs(at(i, j));
                if (m > best) {
                    best = m;
                    pivRow[k] = i;
                    pivCol[k] = j;
                }
            }
        // The test is absolute: a largest remaining element of about 1.1e-16 or less vanishes
        // beside 1.0 and counts as zero, whatever the matrix's scale.
        if (best + 1.0 == 1.0) {
            ShowMatrixSingularMessage();
            return CMatrix();
        }
        if (pivRow[k] != k)
            for (unsigned j = 0; j < n; ++j) std::swap(at(k, j), at(pivRow[k], j));
        if (pivCol[k] != k)
            for (unsigned i = 0; i < n; ++i) std::swap(at(i, k), at(i, pivCol[k]));
        at(k, k) = 1.0 / at(k, k);
        for (unsigned j = 0; j < n; ++j)
            if (j != k) at(k, j) *= at(k, k);
        // Column k still holds the multipliers here, so it is overwritten only after the other
        // columns are reduced.
        for (unsigned i = 0; i < n; ++i)
            if (i != k)
                for (unsigned j = 0; j < n; ++j)
                    if (j != k) at(i, j) -= at(i, k) * at(k, j);
        for (unsigned i = 0; i < n; ++i)
            if (i != k) at(i, k) = -at(i, k) * at(k, k);
    }
    // The swaps are undone last to first with roles exchanged: a column swap in the matrix is a
    // row swap in its inverse, and the reverse.
    for (unsigned kk = n; kk-- > 0;) {
        if (pivCol[kk] != kk)
            for (unsigned j = 0; j < n; ++j) std::swap(at(kk, j), at(pivCol[kk], j));
        if (pivRow[kk] != kk)
            for (unsigned i = 0; i < n; ++i) std::swap(at(i, kk), at(i, pivRow[kk]));
    }
    return a;
}
