#pragma once
// The coordinate system the map displays in: an ellipsoid, a projection type
// and six parameters. Geographic datasets are projected into it for display.
#include <string>

namespace pelagor::gis {

struct ProjectedXY {
    double first = 0.0;   // northing for types 0-2, the east-like value for 3 and 4
    double second = 0.0;  // easting for types 0-2, the north-like value for 3 and 4
    double third = 0.0;
};

class CMapCoordSys {
public:
    CMapCoordSys();
    void SetType(int type) { type_ = type; }
    int GetType() const { return type_; }
    void SetEllipsoid(const std::wstring& name, double a, double invF);
    const std::wstring& GetEllipsoidName() const { return ellipsoidName_; }
    // lon0, lat0 (radians), offset1, offset2, k0, planeHeight
    void SetParams(double lon0, double lat0, double offset1, double offset2, double k0, double planeHeight);
    // Latitude and longitude in degrees.
    ProjectedXY Project(double latitude, double longitude) const;

private:
    ProjectedXY TransverseMercator(double phi, double lam) const;
    ProjectedXY EllipsoidalStereographic(double phi, double lam) const;
    ProjectedXY DoubleStereographic(double phi, double lam) const;
    double MeridianArc(double phi) const;
    double SurfaceLift(double phi) const;

    int type_ = 0;
    std::wstring ellipsoidName_;
    double a_ = 0, invF_ = 0, e_ = 0, e2_ = 0, invA_ = 0, oneMinusE2_ = 0, invOneMinusE2_ = 0;
    double offset1_ = 0, offset2_ = 0, planeHeight_ = 0, k0_ = 1.0, lon0_ = 0, lat0_ = 0;
    double trueScaleLat_;  // polar stereographic; the pole unless set otherwise
};

}  // namespace pelagor::gis
