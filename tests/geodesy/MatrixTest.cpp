/*
 * Checks inversion, multiplication, transposition, scaling and bounds of CMatrix on small matrices
 * with results worked out by hand. Make builds each operand, and the inverse tests put a
 * ScriptedMessageBoxes in place first, because a singular matrix is reported through a message
 * box. Refused operations are checked by their return value or by the matrix they hand back.
 */
#include <gtest/gtest.h>

#include "geodesy/Matrix.h"
#include "platform/base/MessageBox.h"

namespace {

// Values are in row-major order and should number rows times cols; with two columns the fourth
// value, k = 3, goes to (1, 1).
CMatrix Make(unsigned rows, unsigned cols, std::initializer_list<double> values) {
    CMatrix m;
    m.Resize(rows, cols);
    unsigned k = 0;
    for (double v : values) {
        m.SetAt(k / cols, k % cols, v);
        ++k;
    }
    return m;
}

TEST(Matrix, InverseOfAWellConditionedMatrix) {
    ScriptedMessageBoxes boxes;
    const CMatrix inv = Make(2, 2, {4, 7, 2, 6}).Inverse();
    ASSERT_TRUE(inv.IsValid());
    // The determinant is 4·6 - 7·2 = 10, so the inverse is {6, -7, -2, 4} / 10.
    const double want[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 2; ++j) EXPECT_NEAR(inv.GetAt(i, j), want[i][j], 1e-15);

    // Full pivoting with row and column swaps: A·A⁻¹ = I.
    const CMatrix a = Make(4, 4, {0, 2, 1, 3, 1e-3, 5, 7, 1, 9, 0, 2, 4, 1, 1, 0, 8});
    // The leading element of a is 0, so elimination without a swap would divide by zero in its
    // first step.
    const CMatrix product = a.Multiply(a.Inverse());
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) EXPECT_NEAR(product.GetAt(i, j), i == j ? 1 : 0, 1e-13);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(Matrix, SingularInverseIsReportedAndEmpty) {
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    // The second row is twice the first: 1·4 - 2·2 = 0.
    const CMatrix inv = Make(2, 2, {1, 2, 2, 4}).Inverse();
    EXPECT_FALSE(inv.IsValid());
    EXPECT_EQ(inv.Rows(), 0u);
    EXPECT_EQ(inv.Cols(), 0u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"矩阵运算提示");
    EXPECT_EQ(boxes.Boxes()[0].text, L"生错误，不能正确计算该矩阵的逆阵!");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST(Matrix, ShapesAndBounds) {
    const CMatrix a = Make(3, 2, {1, 2, 3, 4, 5, 6});
    const CMatrix b = Make(3, 2, {7, 8, 9, 10, 11, 12});
    // The inner dimensions differ (2 against 3); the expected shape and the 12 are those of the
    // right operand b.
    const CMatrix mismatched = a.Multiply(b);
    ASSERT_EQ(mismatched.Rows(), 3u);
    ASSERT_EQ(mismatched.Cols(), 2u);
    EXPECT_EQ(mismatched.GetAt(2, 1), 12);

    const CMatrix t = a.Transpose();
    ASSERT_EQ(t.Rows(), 2u);
    EXPECT_EQ(t.GetAt(1, 2), 6);
    const CMatrix ata = t.Multiply(a);
    // Sums over the columns of a: 1 + 9 + 25 = 35, 2 + 12 + 30 = 44, 4 + 16 + 36 = 56.
    EXPECT_EQ(ata.GetAt(0, 0), 35);
    EXPECT_EQ(ata.GetAt(0, 1), 44);
    EXPECT_EQ(ata.GetAt(1, 1), 56);
    EXPECT_EQ(a.Scale(-2).GetAt(1, 0), -6);
    // A non-square matrix is returned unchanged by the inverse.
    EXPECT_EQ(a.Inverse().GetAt(2, 0), 5);

    CMatrix m = Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(m.SetAt(3, 0, 99), 0);
    EXPECT_EQ(m.SetAt(0, 3, 99), 0);
    // A row-major store that did not check the column would have put the write to (0, 3) on (1,
    // 0).
    for (unsigned k = 0; k < 9; ++k) EXPECT_EQ(m.GetAt(k / 3, k % 3), k + 1);
    EXPECT_EQ(m.Resize(0, 3), 0);
}

}  // namespace
