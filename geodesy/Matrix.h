#pragma once

#include <vector>

// Small dense row-major matrix of doubles for the least-squares solvers.
class CMatrix {
public:
    CMatrix() = default;
    CMatrix(const CMatrix&) = default;
    CMatrix& operator=(const CMatrix&) = default;
    virtual ~CMatrix() = default;

    int Resize(unsigned rows, unsigned cols);
    int SetAt(unsigned i, unsigned j, double v);
    double GetAt(unsigned i, unsigned j) const { return m_data[i * m_cols + j]; }
    unsigned Rows() const { return m_rows; }
    unsigned Cols() const { return m_cols; }
    int IsValid() const { return m_valid; }

    // A product of mismatched sizes gives a copy of the right operand.
    CMatrix Multiply(const CMatrix& right) const;
    CMatrix Transpose() const;
    CMatrix Scale(double s) const;
    // Gauss-Jordan with full pivoting; a singular matrix is reported to the
    // user and gives an empty matrix whose validity flag is 0.
    CMatrix Inverse() const;

private:
    std::vector<double> m_data;
    unsigned m_rows = 0, m_cols = 0;
    int m_valid = 0;
};
