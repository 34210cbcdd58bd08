#pragma once

#include "geodesy/ConformalLatitude.h"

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

// Kinds 3 and 4 of a coordinate system: variant 0 is the ellipsoidal
// stereographic (PROJ's "stere": conformal latitude, then the stereographic of
// the sphere), variant 1 the double stereographic (PROJ's "sterea": Gauss's
// conformal sphere, then the stereographic). The numbers are PROJ's, checked
// point by point in the tests; they are computed here, without PROJ, because
// the fix road projects every fix and PROJ's per-point call costs more than
// the projection. North is the projection's x and east its y, never swapped,
// so stored grids of these kinds keep their meaning.
class CStereoProjection {
public:
    CStereoProjection() = default;
    virtual ~CStereoProjection() = default;

    // Returns false when the parameters or the point are refused (as PROJ
    // refuses them); the outputs are then NaN.
    bool Forward(int variant, const StereoParams& p, double latRad, double lonRad, double& first,
                 double& second) const;
    bool Inverse(int variant, const StereoParams& p, double north, double east, double& lonRad,
                 double& latRad) const;

private:
    // What one parameter set derives; kept, as the fix road projects every
    // fix with the same parameters.
    struct Derived {
        int variant = -1;
        StereoParams params;
        bool valid = false;
        double e = 0, es = 0;
        geo::ConformalToGeodetic back;  // conformal -> geodetic latitude
        // variant 0
        enum Aspect { kOblique, kEquatorial, kNorthPole, kSouthPole } aspect = kOblique;
        double akm1 = 0, sinX1 = 0, cosX1 = 0;
        geo::ConformalHyperbolic conformal;  // the step to the conformal latitude by series
        // variant 1
        double c = 0, logK = 0, sinc0 = 0, cosc0 = 0, r2 = 0;
        // sin phi0, e atanh(e sin phi0), and sinh and cosh of log K + c psi0
        // (psi0 the origin's isometric latitude): near the origin the point's
        // isometric latitude goes by its difference from the origin's.
        double sinPhi0 = 0, eAtanh0 = 0, sinhW0 = 0, coshW0 = 0;
        // Within about 8 degrees of a pole that difference is taken from 1 - |sin|
        // of both latitudes, made from their cosines: sin phi itself rounds there.
        bool nearPole = false, southOrigin = false;
        double oneLessSin0 = 0;  // 1 - |sin phi0|
        // Within polyReach of the origin's latitude the sphere's sin chi and cos chi
        // are polynomials in delta = phi - phi0: sin chi = sinc0 + delta S(delta),
        // cos chi = cosc0 + delta C(delta), each of degree 10, made once from
        // the exact forms by Chebyshev interpolation: no division, no series of
        // atanh and sinh on the way to the sphere.
        bool polyHolds = false;
        double phi0 = 0, polyReach = 0, sinPoly[11] = {}, cosPoly[11] = {};
    };
    // The kept set when the parameters are those it was made from (the check
    // is inline: every point passes it), else a new one.
    const Derived* Prepared(int variant, const StereoParams& p) const
    {
        if (m_derived.variant == variant && m_derived.params == p) return m_derived.valid ? &m_derived : nullptr;
        return Prepare(variant, p);
    }
    const Derived* Prepare(int variant, const StereoParams& p) const;
    mutable Derived m_derived;
};
