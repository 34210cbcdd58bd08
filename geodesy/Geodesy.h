#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "geodesy/GeoConstants.h"
#include "geodesy/StereoProjection.h"

struct CoordSysParams;

// The coordinate engine: one coordinate system in working form, through which
// every position passes between WGS-84 and the local grid. Latitudes and
// longitudes go in as decimal degrees; XyzToBlh and GridToBlh give radians,
// the WGS-84 routines degrees. Grid coordinates are north first.
class CGeodesy {
public:
    struct SevenParPair { double srcX, srcY, srcZ, dstX, dstY, dstZ; };
    struct PlanePair { double srcN, srcE, dstN, dstE; double redSrcN, redSrcE, redDstN, redDstE; };
    struct HeightPair { double north, east, firstH, secondH; };

    CGeodesy();
    virtual ~CGeodesy();

    // Setters, called in this order when a coordinate system is installed.
    void SetEllipsoid(double a, double invF);
    void SetProjection(int32_t kind, double falseNorth, double falseEast, double centralMeridianDeg,
                       double scale, double originLatDeg, double projHeight);
    void SetPlaneFourPar(int32_t used, double northShift, double eastShift, double rotation, double scale,
                         double originNorth, double originEast);
    void SetSevenPar(int32_t used, double dX, double dY, double dZ, double wx, double wy, double wz, double dK);
    void SetFitPar(int32_t mode, double a0, double a1, double a2, double a3, double a4, double a5,
                   double n0, double e0);
    void SetCorrectPar(int32_t used, double north, double east, double height);
    // All six setters from one record.
    void Load(const CoordSysParams& cs);

    // Geodetic <-> geocentric on the current ellipsoid.
    void BlhToXyz(double bDeg, double lDeg, double h, double& x, double& y, double& z) const;
    void XyzToBlh(double x, double y, double z, double& bRad, double& lRad, double& h) const;

    // Transverse Mercator, by Krüger's series in the third flattening.
    double MeridianArc(double f, double bRad) const;
    double FootpointLatitude(double f, double arc, double heightTermLatRad) const;
    void GaussForward(double bDeg, double lDeg, double& north, double& east) const;
    void GaussInverse(double north, double east, double& bRad, double& lRad) const;

    // Projection by kind: 3 and 4 are stereographic, every other kind the series.
    int BlhToGrid(int32_t kind, double bDeg, double lDeg, double& north, double& east) const;
    int GridToBlh(int32_t kind, double north, double east, double& bRad, double& lRad) const;

    // WGS-84 pipeline.
    void Wgs84ToLocalBlh(double bDeg, double lDeg, double h, double& lbDeg, double& llDeg, double& lh);
    void Wgs84ToLocalGrid(double bDeg, double lDeg, double h, double& north, double& east, double& lh);
    // The way back: plane block undone, inverse projection, seven parameters undone.
    void LocalGridToWgs84(double north, double east, double lh, double& bDeg, double& lDeg, double& h);

    // Corrections.
    void ApplySevenPar(double& x, double& y, double& z) const;
    void ApplyPlaneFourPar(double& north, double& east) const;
    double FitHeightAnomaly(double north, double east) const;
    struct VerticalBlock {
        int32_t used = 0, mode = 0;
        double originNorth = 0, originEast = 0, add = 0, northSlope = 0, eastSlope = 0;
    };
    static VerticalBlock VerticalOf(const CoordSysParams& cs);
    static double ApplyVerticalAdjust(const VerticalBlock& v, double north, double east, double h, int direction);

    // Solvers on the engine's pair lists. They install into the engine's
    // block and return 1, or return 0 and leave the block unchanged.
    void SetFitCounts(int planeCount, int fullCount);
    void ClearSevenParPairs() { m_sevenPairs.clear(); }
    void ClearPlanePairs() { m_planePairs.clear(); }
    void ClearHeightPairs() { m_heightPairs.clear(); }
    void AddSevenParPair(double sx, double sy, double sz, double tx, double ty, double tz);
    void AddPlanePair(double sn, double se, double tn, double te);
    void AddHeightPair(double north, double east, double firstH, double secondH);
    size_t SevenParPairCount() const { return m_sevenPairs.size(); }
    size_t PlanePairCount() const { return m_planePairs.size(); }
    size_t HeightPairCount() const { return m_heightPairs.size(); }
    int SolveSevenPar();
    int SolvePlaneFourPar();
    int SolveFitParams();

    // Read access to the working blocks.
    struct SevenPar { int32_t used = 0; double dX = 0, dY = 0, dZ = 0, wx = 0, wy = 0, wz = 0, dK = 0; };
    struct PlanePar { int32_t used = 0; double k = 0, rotation = 0, northShift = 0, eastShift = 0, originNorth = 0, originEast = 0; };
    struct FitPar { int32_t mode = 0; double a[6] = {0, 0, 0, 0, 0, 0}; double n0 = 0, e0 = 0; };
    struct CorrectPar { int32_t used = 0; double north = 0, east = 0, height = 0; };
    static double FitHeightAnomaly(const FitPar& fit, double north, double east);
    const SevenPar& Seven() const { return m_seven; }
    const PlanePar& Plane() const { return m_plane; }
    const FitPar& Fit() const { return m_fit; }
    const CorrectPar& Correct() const { return m_correct; }
    double SemiMajorAxis() const { return m_a; }
    double InverseFlattening() const { return m_invF; }
    int32_t ProjectionKind() const { return m_kind; }

    // Blocks the engine can apply (GeoConstants.h): finite, within their bounds.
    bool SevenIsUsable() const;
    bool PlaneIsUsable() const;

private:
    // XyzToBlh without its domain: the geocentre gives NaN, every other point its latitude.
    void GeodeticOf(double x, double y, double z, double& bRad, double& lRad, double& h) const;
    double ScaledAxis(double e2, double latRad) const;
    // The transverse Mercator of a latitude (radians, with its sine and cosine)
    // and a longitude from the central meridian given by its sine, its cosine
    // and 1 - its cosine.
    void GaussOfTrig(double b, double sinB, double cosB, double sinW, double cosW, double versW, double& north,
                     double& east) const;
    // The series' xi and eta to the grid.
    void GridOfSeries(double b, double xi, double eta, double& north, double& east) const;
    bool ShiftedToGauss(double bDeg, double lDeg, double h, double& north, double& east, double& lh) const;
    double ArcAt(double invF, double bRad) const;
    StereoParams StereoParamsFor() const;

    double m_savedA = 0, m_savedInvF = 0;
    PlanePar m_plane;
    SevenPar m_seven;
    FitPar m_fit;
    CorrectPar m_correct;
    double m_a, m_invF;
    double m_projHeight = 0;
    int32_t m_kind = 0;
    double m_falseNorth = 0, m_falseEast = 500000.0, m_centralMeridian = 0, m_scale = 1.0, m_originLat = 0;
    int m_fitPlaneCount = 3, m_fitFullCount = 6;
    std::vector<SevenParPair> m_sevenPairs;
    std::vector<PlanePair> m_planePairs;
    std::vector<HeightPair> m_heightPairs;
    CStereoProjection m_stereo;
    // What the transverse Mercator asks of the system at every point, made
    // once while the values it comes from stay the same: the origin's meridian
    // arc, and grid metres per unit of the series and back (the scale, the
    // axis and the rectifying radius in one factor each way).
    void RefreshGaussConstants() const
    {
        // One flag on every point; the values only after a setter ran (the
        // WGS-84 routines park the ellipsoid and put it back on every point).
        if (m_gaussCurrent) return;
        if (m_gaussKey[0] != m_a || m_gaussKey[1] != m_invF || m_gaussKey[2] != m_originLat ||
            m_gaussKey[3] != m_projHeight || m_gaussKey[4] != m_scale || m_gaussKey[5] != m_centralMeridian)
            MakeGaussConstants();
        m_gaussCurrent = true;
    }
    void MakeGaussConstants() const;
    mutable bool m_gaussCurrent = false;
    mutable double m_gaussKey[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
    mutable double m_originArc = 0, m_gridPerUnit = 0, m_unitPerGrid = 0, m_originArcUnits = 0;
    mutable double m_meridianSin = 0, m_meridianCos = 1;  // of the central meridian
    mutable bool m_gaussValid = false;
    // A projection height the series can take (zero or below: none).
    bool HeightIsUsable() const { return std::isfinite(m_projHeight) && m_projHeight <= geo::kMaxHeight; }
    // What the way back derives from the parameters alone, kept with the values it was made from.
    void RefreshPlaneTrig() const
    {
        if (!(m_planeTrigKey == m_plane.rotation)) MakePlaneTrig();
    }
    void MakePlaneTrig() const;
    mutable double m_planeTrigKey = NAN, m_planeCos = 1, m_planeSin = 0;
    double m_sevenInverseKey[4] = {NAN, NAN, NAN, NAN};
    double m_sevenInverse[3][3] = {};
};
