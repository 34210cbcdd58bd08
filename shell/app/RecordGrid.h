// The grid coordinates of the stored records in one coordinate system: the
// frame's installed one on the window's thread, or a copy of it taken as a
// data file's read starts, with which the worker reading the file computes them.
#pragma once
#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"

class CDataFileStore;

// WGS-84 degrees and metres in, grid metres out: the projection and plane block
// of `geodesy` (loaded from `cs`), then the vertical block, the correction and
// the height fit of `cs`.
void WgsToRecordGrid(CGeodesy& geodesy, const CoordSysParams& cs, double latDeg, double lonDeg, double h,
                     double& north, double& east, double& up);

// Every vertex of the store's records placed in that grid, the local height
// below the feature's antenna.
void ComputeRecordGrid(CDataFileStore& store, CGeodesy& geodesy, const CoordSysParams& cs);
