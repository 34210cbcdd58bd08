/*
 * Corrects single points with seven-parameter, plane, height-anomaly and vertical blocks, and
 * estimates the first three blocks from lists of point pairs. Callers add pairs and then run a
 * solver, which rejects the whole list if one pair is out of range and otherwise writes its result
 * into m_seven, m_plane or m_fit, where the matching correction reads it. The solvers leave the
 * used and mode fields of those blocks alone, and the three corrections do not consult them, so
 * switching a correction on or off is up to the caller. Out-of-range points, parameters or results
 * come back as NaN.
 */
#include <cmath>
#include <limits>

#include "geodesy/GeoNotify.h"
#include "geodesy/Geodesy.h"
#include "geodesy/CoordSysParams.h"
#include "geodesy/GeoDomain.h"
#include "geodesy/Matrix.h"
#include "geodesy/NormalMatrixRank.h"

namespace {

// x = -(AᵀA)⁻¹ Aᵀ L. Fails, after telling the user, when the points cannot
// determine the parameters; a failure never yields numbers.
bool SolveLeastSquares(const CMatrix& a, const CMatrix& l, CMatrix& x) {
    const CMatrix at = a.Transpose();
    const CMatrix normal = at.Multiply(a);
    // The rank test comes before the inversion because a nearly singular matrix can still yield
    // finite but meaningless numbers. Height points all on one line, for example, leave the slope
    // across that line undetermined.
    if (!NormalMatrixHasFullRank(normal)) {
        ShowMatrixSingularMessage();
        return false;
    }
    const CMatrix inv = normal.Inverse();
    if (!inv.IsValid()) return false;
    // The minus cancels the one the callers put into L (source minus target), so x comes out with
    // the sign the correction formulas expect.
    x = inv.Multiply(at).Multiply(l).Scale(-1);
    if (x.Rows() != a.Cols() || x.Cols() != 1) return false;
    for (unsigned i = 0; i < x.Rows(); ++i)
        if (!std::isfinite(x.GetAt(i, 0))) return false;
    return true;
}

}  // namespace

bool CGeodesy::SevenIsUsable() const {
    const SevenPar& s = m_seven;
    // Each comparison is false for NaN, so a parameter that is no number fails here without a
    // separate finiteness test.
    return std::fabs(s.dX) <= geo::kMaxDatumShift && std::fabs(s.dY) <= geo::kMaxDatumShift &&
           std::fabs(s.dZ) <= geo::kMaxDatumShift && std::fabs(s.wx) <= geo::kMaxDatumRotation &&
           std::fabs(s.wy) <= geo::kMaxDatumRotation && std::fabs(s.wz) <= geo::kMaxDatumRotation &&
           std::fabs(s.dK) <= geo::kMaxScaleDifference;
}

bool CGeodesy::PlaneIsUsable() const {
    const PlanePar& p = m_plane;
    return geo::IsScale(p.k) && std::isfinite(p.rotation) && geo::IsGrid(p.northShift, p.eastShift) &&
           geo::IsGrid(p.originNorth, p.originEast);
}

// A point beyond the geocentric domain, or a block that throws a point out of
// it, gives NaN.
void CGeodesy::ApplySevenPar(double& x, double& y, double& z) const {
    const SevenPar& s = m_seven;
    // dK is the difference of the scale from one: with dK = 0.000001, an x of 6,000,000 m grows by
    // 6 m. The rotations enter as small angles in radians, without sines or cosines. All three
    // results are formed before x, y and z are overwritten, since each needs the old values.
    const double k = 1 + s.dK;
    const double nx = s.dX + k * x + s.wz * y - s.wy * z;
    const double ny = s.dY - s.wz * x + k * y + s.wx * z;
    const double nz = s.dZ + s.wy * x - s.wx * y + k * z;
    if (!(geo::IsGeocentric(x, y, z) && geo::IsGeocentric(nx, ny, nz) && SevenIsUsable())) return geo::Refuse(x, y, z);
    x = nx;
    y = ny;
    z = nz;
}

void CGeodesy::ApplyPlaneFourPar(double& north, double& east) const {
    const PlanePar& p = m_plane;
    if (!(geo::IsGrid(north, east) && PlaneIsUsable())) return geo::Refuse(north, east);
    RefreshPlaneTrig();
    const double c = m_planeCos, s = m_planeSin;
    // A positive rotation turns north towards east: at a quarter turn with k = 1, a point 1 m
    // north of the origin lands 1 m east of it. The origin is added back after turning, so at zero
    // shift it stays where it is.
    const double dn = north - p.originNorth, de = east - p.originEast;
    const double nn = p.northShift + p.originNorth + p.k * (dn * c - de * s);
    const double ne = p.eastShift + p.originEast + p.k * (de * c + dn * s);
    if (!geo::IsGrid(nn, ne)) return geo::Refuse(north, east);
    north = nn;
    east = ne;
}

double CGeodesy::FitHeightAnomaly(double north, double east) const {
    return FitHeightAnomaly(m_fit, north, east);
}

// NaN off the grid, or where the surface is no height difference (a
// coefficient that is none, or one that throws the anomaly past any height).
double CGeodesy::FitHeightAnomaly(const FitPar& fit, double north, double east) {
    if (!(geo::IsGrid(north, east) && geo::IsGrid(fit.n0, fit.e0))) return std::numeric_limits<double>::quiet_NaN();
    const double dx = north - fit.n0, dy = east - fit.e0;
    const double* a = fit.a;
    // The order of terms must match the row built in SolveFitParams. With a[0] = 0.3, a[1] =
    // 0.00001 and a point 2000 m north of n0, the anomaly is 0.32 m.
    const double zeta = a[0] + a[1] * dx + a[2] * dy + a[3] * dx * dx + a[4] * dy * dy + a[5] * dx * dy;
    return std::fabs(zeta) <= geo::kMaxHeight ? zeta : std::numeric_limits<double>::quiet_NaN();
}

CGeodesy::VerticalBlock CGeodesy::VerticalOf(const CoordSysParams& cs) {
    VerticalBlock v;
    v.used = cs.VerParUsed;
    v.mode = cs.VerParVerMode;
    v.originNorth = cs.VerParVerOrgx;
    v.originEast = cs.VerParVerOrgy;
    v.add = cs.VerParVerAdd;
    v.northSlope = cs.VerParVerNorthSlope;
    v.eastSlope = cs.VerParVerEastSlope;
    return v;
}

// Every mode gets the inclined plane; the mode is only carried.
double CGeodesy::ApplyVerticalAdjust(const VerticalBlock& v, double north, double east, double h, int direction) {
    if (!v.used) return 0;
    if (!(geo::IsGrid(north, east) && geo::IsHeight(h) && geo::IsGrid(v.originNorth, v.originEast)))
        return std::numeric_limits<double>::quiet_NaN();
    // The plane depends on position alone, so direction 1 undoes direction 0 at the same point.
    // With add 0.5 and a north slope of 0.00001, a point 10,000 m north of the origin gets d =
    // 0.6: 100 becomes 100.6, and back.
    const double d = v.add + v.northSlope * (north - v.originNorth) + v.eastSlope * (east - v.originEast);
    double adjusted;
    if (direction == 0) adjusted = h + d;
    else if (direction == 1) adjusted = h - d;
    else return 0;
    return geo::IsHeight(adjusted) ? adjusted : std::numeric_limits<double>::quiet_NaN();
}

void CGeodesy::SetFitCounts(int planeCount, int fullCount) {
    m_fitPlaneCount = planeCount;
    m_fitFullCount = fullCount;
}

void CGeodesy::AddSevenParPair(double sx, double sy, double sz, double tx, double ty, double tz) {
    // Pairs are stored unchecked and stay after a solve, so a new set of points needs
    // ClearSevenParPairs first.
    m_sevenPairs.push_back({sx, sy, sz, tx, ty, tz});
}

void CGeodesy::AddPlanePair(double sn, double se, double tn, double te) {
    m_planePairs.push_back({sn, se, tn, te, 0, 0, 0, 0});
}

void CGeodesy::AddHeightPair(double north, double east, double firstH, double secondH) {
    m_heightPairs.push_back({north, east, firstH, secondH});
}

int CGeodesy::SolveSevenPar() {
    const size_t n = m_sevenPairs.size();
    if (n == 0) return 0;
    // A pair that is no point refuses the solution; the caller says which.
    for (const SevenParPair& p : m_sevenPairs)
        if (!geo::IsGeocentric(p.srcX, p.srcY, p.srcZ) || !geo::IsGeocentric(p.dstX, p.dstY, p.dstZ)) return 0;
    // Two pairs give six equations for seven unknowns, so one or two pairs determine only a mean
    // shift: X differences of 10 and 12 give dX = 11.
    if (n <= 2) {
        double sx = 0, sy = 0, sz = 0;
        for (const SevenParPair& p : m_sevenPairs) {
            sx += p.dstX - p.srcX;
            sy += p.dstY - p.srcY;
            sz += p.dstZ - p.srcZ;
        }
        const double f = n == 1 ? 1.0 : 0.5;
        m_seven.dX = sx * f;
        m_seven.dY = sy * f;
        m_seven.dZ = sz * f;
        m_seven.wx = m_seven.wy = m_seven.wz = 0;
        m_seven.dK = 0;
        return 1;
    }
    // Both point sets reduced to their centroids: the shifts drop out, and
    // the scale and rotations come from coordinates of the network's own size
    // instead of 6.4e6 m beside unit columns, whose normal matrix loses the
    // digits a small network is made of. The shifts follow from the centroids.
    double mean[3] = {0, 0, 0}, meanDiff[3] = {0, 0, 0};
    for (const SevenParPair& p : m_sevenPairs) {
        const double src[3] = {p.srcX, p.srcY, p.srcZ}, diff[3] = {p.dstX - p.srcX, p.dstY - p.srcY, p.dstZ - p.srcZ};
        for (int k = 0; k < 3; ++k) {
            mean[k] += src[k];
            meanDiff[k] += diff[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        mean[k] /= static_cast<double>(n);
        meanDiff[k] /= static_cast<double>(n);
    }
    // Unknowns dK, Wx, Wy, Wz; each pair gives three rows from its reduced
    // source, and L holds its reduced source - target.
    CMatrix a, l;
    if (!a.Resize(3 * n, 4) || !l.Resize(3 * n, 1)) return 0;
    for (size_t i = 0; i < n; ++i) {
        const SevenParPair& p = m_sevenPairs[i];
        const double x = p.srcX - mean[0], y = p.srcY - mean[1], z = p.srcZ - mean[2];
        // One row each for X, Y and Z, with columns dK, wx, wy, wz. The signs repeat those in
        // ApplySevenPar, so a change of rotation convention must be made in both places.
        const double rows[3][4] = {{x, 0, -z, y}, {y, z, 0, -x}, {z, -y, x, 0}};
        const double diff[3] = {p.dstX - p.srcX - meanDiff[0], p.dstY - p.srcY - meanDiff[1],
                                p.dstZ - p.srcZ - meanDiff[2]};
        for (unsigned r = 0; r < 3; ++r) {
            for (unsigned c = 0; c < 4; ++c) a.SetAt(3 * i + r, c, rows[r][c]);
            l.SetAt(3 * i + r, 0, -diff[r]);
        }
    }
    CMatrix x;
    if (!SolveLeastSquares(a, l, x)) return 0;
    // m_seven is written only from here on, so a failed solution keeps the previous block. The
    // shift is what remains at the centroid: a mean X difference of 16 m with dK = 0.000001 at X =
    // 6,000,000 and no rotation leaves dX = 10.
    const double dK = x.GetAt(0, 0), wx = x.GetAt(1, 0), wy = x.GetAt(2, 0), wz = x.GetAt(3, 0);
    // What scale and rotations make of the centroid, the shift takes away.
    m_seven.dX = meanDiff[0] - (dK * mean[0] + wz * mean[1] - wy * mean[2]);
    m_seven.dY = meanDiff[1] - (dK * mean[1] - wz * mean[0] + wx * mean[2]);
    m_seven.dZ = meanDiff[2] - (dK * mean[2] + wy * mean[0] - wx * mean[1]);
    m_seven.dK = dK;
    m_seven.wx = wx;
    m_seven.wy = wy;
    m_seven.wz = wz;
    return 1;
}

int CGeodesy::SolvePlaneFourPar() {
    const size_t n = m_planePairs.size();
    if (n == 0) return 0;
    for (const PlanePair& p : m_planePairs)
        if (!geo::IsGrid(p.srcN, p.srcE) || !geo::IsGrid(p.dstN, p.dstE)) return 0;
    double msn = 0, mse = 0, mtn = 0, mte = 0;
    for (const PlanePair& p : m_planePairs) {
        msn += p.srcN;
        mse += p.srcE;
        mtn += p.dstN;
        mte += p.dstE;
    }
    msn /= n;
    mse /= n;
    mtn /= n;
    mte /= n;
    double pSum = 0, qSum = 0, dSum = 0;
    for (PlanePair& p : m_planePairs) {
        p.redSrcN = p.srcN - msn;
        p.redSrcE = p.srcE - mse;
        p.redDstN = p.dstN - mtn;
        p.redDstE = p.dstE - mte;
        const double a = p.redSrcN, b = p.redSrcE, c = p.redDstN, d = p.redDstE;
        // For an exact fit, pSum is k * dSum * sin(theta) and qSum is k * dSum * cos(theta), so
        // their ratio gives the angle and their length the scale, with no matrix needed. Source
        // offsets (1, 0) and (-1, 0) going to (0, 2) and (0, -2) give pSum 4, qSum 0 and dSum 2: a
        // quarter turn with k = 2.
        pSum += a * d - c * b;
        qSum += a * c + b * d;
        dSum += a * a + b * b;
    }
    if (dSum != 0) {
        const double theta = std::atan2(pSum, qSum);
        const double k = std::sqrt(pSum * pSum + qSum * qSum) / dSum;
        m_plane.rotation = theta;
        m_plane.k = k;
        // With originNorth and originEast at zero, these shifts make ApplyPlaneFourPar carry the
        // source centroid onto the target centroid.
        m_plane.northShift = mtn - k * std::cos(theta) * msn + k * std::sin(theta) * mse;
        m_plane.eastShift = mte - k * std::sin(theta) * msn - k * std::cos(theta) * mse;
    } else {
        m_plane.k = 1;
        m_plane.rotation = 0;
        m_plane.northShift = m_plane.eastShift = 0;
    }
    return 1;
}

int CGeodesy::SolveFitParams() {
    const size_t n = m_heightPairs.size();
    if (n == 0) return 0;
    for (const HeightPair& p : m_heightPairs)
        if (!geo::IsGrid(p.north, p.east) || !geo::IsHeight(p.firstH) || !geo::IsHeight(p.secondH)) return 0;
    auto anomaly = [](const HeightPair& p) { return p.firstH - p.secondH; };
    // Too few points for a plane give a constant anomaly. The test for two or fewer holds even if
    // SetFitCounts asked for a lower plane count, since three coefficients need three points.
    if (n < static_cast<size_t>(m_fitPlaneCount) || n <= 2) {
        double s = 0;
        for (const HeightPair& p : m_heightPairs) s += anomaly(p);
        m_fit.a[0] = s / n;
        for (int i = 1; i < 6; ++i) m_fit.a[i] = 0;
        return 1;
    }
    // With the default counts 3 and 6, four points give an inclined plane and seven the full
    // second-degree surface.
    const unsigned cols = n >= static_cast<size_t>(m_fitFullCount) ? 6 : 3;
    double n0 = 0, e0 = 0;
    for (const HeightPair& p : m_heightPairs) {
        n0 += p.north;
        e0 += p.east;
    }
    n0 /= n;
    e0 /= n;
    CMatrix a, l;
    if (!a.Resize(n, cols) || !l.Resize(n, 1)) return 0;
    for (size_t i = 0; i < n; ++i) {
        const HeightPair& p = m_heightPairs[i];
        // Offsets from the centroid keep the squared columns moderate: 1000 m squares to 1e6,
        // while a northing of 5,000,000 would give 2.5e13 beside the column of ones.
        const double dx = p.north - n0, dy = p.east - e0;
        const double row[6] = {1, dx, dy, dx * dx, dy * dy, dx * dy};
        for (unsigned c = 0; c < cols; ++c) a.SetAt(i, c, row[c]);
        l.SetAt(i, 0, -anomaly(p));
    }
    CMatrix x;
    if (!SolveLeastSquares(a, l, x)) return 0;
    // The coefficients hold only about this centroid, so both are installed together, after the
    // solution has succeeded.
    m_fit.n0 = n0;
    m_fit.e0 = e0;
    // Unsolved terms are zeroed because FitHeightAnomaly evaluates all six, and second-degree
    // terms from an earlier solution would otherwise bend the new plane.
    for (unsigned c = 0; c < 6; ++c) m_fit.a[c] = c < cols ? x.GetAt(c, 0) : 0;
    return 1;
}
