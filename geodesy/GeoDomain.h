// What the coordinate engine takes as a place, a grid point or a system
// (the bounds are in GeoConstants.h), and the NaN it answers with otherwise.
#pragma once

#include <cmath>
#include <limits>

#include "geodesy/GeoConstants.h"

namespace geo {

// Latitude and longitude in degrees.
inline bool IsPlace(double bDeg, double lDeg) {
    return std::fabs(bDeg) <= kMaxLatitudeDeg + kPoleSlackDeg && std::fabs(lDeg) <= kMaxLongitudeDeg;
}
inline bool IsHeight(double h) { return h >= kMinHeight && h <= kMaxHeight; }
inline bool IsGeocentric(double x, double y, double z) {
    return std::fabs(x) <= kMaxGeocentric && std::fabs(y) <= kMaxGeocentric && std::fabs(z) <= kMaxGeocentric;
}
inline bool IsGrid(double north, double east) { return std::fabs(north) <= kMaxGrid && std::fabs(east) <= kMaxGrid; }
// An ellipsoid the engine computes on: the size of the earth, and no flatter
// than 1/150 (twice the earth's), the flattest the screens and files take.
inline bool IsEllipsoid(double a, double invF) {
    return a >= kMinSemiMajorAxis && a <= kMaxSemiMajorAxis && invF >= kMinInverseFlattening && std::isfinite(invF);
}

inline bool IsScale(double k) { return k >= kMinScale && k <= kMaxScale; }

inline void Refuse(double& a, double& b) { a = b = std::numeric_limits<double>::quiet_NaN(); }
inline void Refuse(double& a, double& b, double& c) { a = b = c = std::numeric_limits<double>::quiet_NaN(); }

}  // namespace geo
