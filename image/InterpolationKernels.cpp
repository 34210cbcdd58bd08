/*
 * Computes the weight of a sample at distance x from the wanted point, one formula for each
 * interpolation method. KernelRadius tells how far a caller has to sample for the same method
 * code. No state is kept between calls.
 */
#include "image/InterpolationKernels.h"

#include <cmath>

#include "image/DibImage.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// Cube cut off at zero, the building block of the B-spline below.
float Cube(float t) { return t > 0 ? t * t * t : 0.0f; }

float Sinc(float x) {
    if (x == 0.0f) return 1.0f;
    const float px = kPi * x;
    return std::sin(px) / px;
}
}  // namespace

int KernelRadius(int method) { return method == IM_LANCZOS ? 6 : 2; }

float InterpolationKernel(int method, float x) {
    const float ax = std::fabs(x);
    switch (method) {
        case IM_BSPLINE:
            // Needed on the right side only: at x = 3 the sum would give -1/6, while below -2 all
            // four cubes are already 0.
            if (x > 2.0f) return 0.0f;
            return (Cube(x + 2) - 4 * Cube(x + 1) + 6 * Cube(x) - 4 * Cube(x - 1)) / 6.0f;
        case IM_BICUBIC:
            if (ax < 1) return 1 - 2 * x * x + ax * ax * ax;
            if (ax < 2) return 4 - 8 * ax + 5 * x * x - ax * ax * ax;
            return 0;
        case IM_BICUBIC2: {
            // Sets the depth of the negative lobe: at x = 1.5 the weight is 0.125 * a = -0.0625.
            constexpr float a = -0.5f;
            if (ax < 1) return (a + 2) * ax * ax * ax - (a + 3) * x * x + 1;
            if (ax < 2) return a * ax * ax * ax - 5 * a * x * x + 8 * a * ax - 4 * a;
            return 0;
        }
        case IM_LANCZOS: {
            constexpr float r = 6.0f;
            if (ax > r) return 0;
            if (x == 0) return 1;
            return Sinc(x) * Sinc(x / r);
        }
        // Half-open, so a point midway between two samples takes just one of them.
        case IM_BOX: return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f;
        case IM_HERMITE: return ax < 1 ? (2 * ax - 3) * x * x + 1 : 0.0f;
        case IM_HAMMING: return ax < 1 ? 1 + 0.92f * (2 * ax - 3) * x * x : 0.0f;
        case IM_SINC: return Sinc(x);
        case IM_BLACKMAN: return 0.42f + 0.5f * std::cos(kPi * x) + 0.08f * std::cos(2 * kPi * x);
        case IM_BESSEL:
            // Limit of the formula below, which would divide 0 by 0 here.
            if (x == 0) return kPi / 4;
            return static_cast<float>(std::cyl_bessel_j(1.0, std::fabs(double(kPi) * x)) / (2.0 * std::fabs(x)));
        // The factor is sqrt(2 / pi), which gives the curve unit area.
        case IM_GAUSSIAN: return std::exp(-2.0f * x * x) * 0.7978845834732056f;
        case IM_QUADRATIC:
            if (x >= -1.5f && x < -0.5f) return 0.5f * (x + 1.5f) * (x + 1.5f);
            if (ax < 0.5f) return 0.75f - x * x;
            if (x >= 0.5f && x < 1.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
            return 0;
        // Weights at -1, 0 and 1 are about 0.056, 0.889 and 0.056: they add up to 1, but even a
        // point exactly on a sample is slightly smoothed.
        case IM_MITCHELL:
            if (x >= -2 && x < -1) return 1.7777778f - (-3.3333333f - (2 - (-0.3888889f) * x) * x) * x;
            if (x >= -1 && x < 0) return (-2 - 1.1666666f * x) * x * x + 0.8888889f;
            if (x >= 0 && x < 1) return (1.1666666f * x - 2) * x * x + 0.8888889f;
            if (x >= 1 && x < 2) return ((2 - 0.3888889f * x) * x - 3.3333333f) * x + 1.7777778f;
            return 0;
        case IM_CATROM:
            if (x >= -2 && x < -1) return 0.5f * (((x + 5) * x + 8) * x + 4);
            if (x >= -1 && x < 0) return 0.5f * ((-5 - 3 * x) * x * x + 2);
            if (x >= 0 && x < 1) return 0.5f * ((3 * x - 5) * x * x + 2);
            if (x >= 1 && x < 2) return 0.5f * (((5 - x) * x - 8) * x + 4);
            return 0;
        case IM_HANNING: return ax <= 1 ? Sinc(x) * (0.5f + 0.5f * std::cos(kPi * x)) : 0.0f;
        case IM_POWER: return ax <= 1 ? 1 - ax * ax : 0.0f;
        default: return 0;
    }
}
