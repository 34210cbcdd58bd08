#pragma once

#include <memory>

// Parameters of one stereographic call; angles in radians.
struct StereoParams {
    double a = 0;
    double invF = 0;
    double centralMeridian = 0;
    double originLat = 0;
    double falseNorth = 0;   // goes to the projection's x offset
    double falseEast = 0;    // goes to the projection's y offset
    double k0 = 1;
    bool operator==(const StereoParams&) const = default;
};

// Kinds 3 and 4 of a coordinate system through PROJ: variant 0 is the
// ellipsoidal stereographic "stere", variant 1 the double stereographic
// "sterea". North is the projection's x and east its y, never swapped, so
// stored grids of these kinds keep their meaning.
class CStereoProjection {
public:
    CStereoProjection();
    CStereoProjection(const CStereoProjection&);
    CStereoProjection& operator=(const CStereoProjection&);
    virtual ~CStereoProjection();

    // Returns false when PROJ refuses the parameters or the point; the
    // outputs are then NaN.
    bool Forward(int variant, const StereoParams& p, double latRad, double lonRad, double& first,
                 double& second) const;
    bool Inverse(int variant, const StereoParams& p, double north, double east, double& lonRad,
                 double& latRad) const;

private:
    struct Cache;
    bool Prepare(int variant, const StereoParams& p) const;
    mutable std::unique_ptr<Cache> m_cache;
};
