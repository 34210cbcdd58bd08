// One WGS-84 point, given as a plane position on the current projection, as
// latitude/longitude/height or as geocentric X/Y/Z, into the local system in
// any of the same three forms. Works on an engine of its own, loaded from the
// current system, so that it never disturbs the engine of the fix road.
#pragma once

#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"

#include <string>

enum ConvertKind { kConvertPlane = 0, kConvertGeodetic = 1, kConvertGeocentric = 2 };

// Loads the engine from the system; a block the system does not use leaves
// points alone, whatever values it still holds.
void LoadConvertEngine(CGeodesy& engine, const CoordSysParams& cs);

// Geodetic values are degrees. False when the result is not a finite point.
bool ConvertPoint(CGeodesy& engine, const CoordSysParams& cs, int sourceKind, const double source[3], int targetKind,
                  double target[3]);

// The three target texts: latitude and longitude as packed dd.mmss with ten
// decimals, other values with three.
void FormatConverted(int kind, const double value[3], std::wstring texts[3]);
