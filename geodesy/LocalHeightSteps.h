// What follows the projection and the plane block on the way to the local grid:
// the vertical block, the correction and the height fit of a coordinate system.
// The record grid and the conversion tool take the same steps in the same order.
#pragma once
#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"

// `engine` must be loaded from `cs` (its height fit is the one applied).
void ApplyLocalHeightSteps(const CGeodesy& engine, const CoordSysParams& cs, double& north, double& east, double& h);
