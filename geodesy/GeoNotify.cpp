/*
 * Tells the user in an information box that a matrix inversion failed.
 */
#include "geodesy/GeoNotify.h"

#include "platform/base/MessageBox.h"

void ShowMatrixSingularMessage() {
    MessageBoxW(0, L"生错误，不能正确计算该矩阵的逆阵!", L"矩阵运算提示", MB_OK | MB_ICONINFORMATION);
}
