#pragma once
// Clipping in world coordinates before anything becomes a screen integer,
// so far-away vertices never overflow the conversion.
#include <vector>

#include "gis/GeoFeature.h"

namespace pelagor::gis {

// Cohen-Sutherland: clips the segment to the box in place; false when it misses.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const GeoBox& box);
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax);

// Sutherland-Hodgman: the part of an open ring (no closing repeat) inside the box.
void ClipRing(const GeoXY* ring, size_t count, const GeoBox& box, std::vector<GeoXY>& out);

// Whether a box lies wholly inside another.
inline bool BoxInside(const GeoBox& inner, const GeoBox& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A screen coordinate as an int, saturated at +-2^30.
inline int ScreenInt(double v) {
    constexpr double kLimit = 1073741824.0;  // 2^30
    if (!(v > -kLimit)) return v != v ? 0 : -(1 << 30);
    if (v > kLimit) return 1 << 30;
    return static_cast<int>(v);
}

}  // namespace pelagor::gis
