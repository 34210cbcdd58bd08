#pragma once
// Resampling kernels of the rotation, by interpolation method code.

// Kernel weight k(x) of a 4x4 (or 12x12 Lanczos) method, 3-18.
float InterpolationKernel(int method, float x);

// Half-width of the neighbourhood a method samples: 2 for 4x4, 6 for Lanczos.
int KernelRadius(int method);
