#pragma once

class CMatrix;

// The plain inverse only catches exactly representable singular matrices;
// identical or collinear control points slip through it and give garbage.
// This test scales the normal matrix to a unit diagonal and eliminates with
// full pivoting: a smallest pivot below 2e-15 means the points cannot
// determine the parameters.
bool NormalMatrixHasFullRank(const CMatrix& normal);
