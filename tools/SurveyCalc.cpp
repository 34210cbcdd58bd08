#include "tools/SurveyCalc.h"

#include <cmath>

namespace {
constexpr double kEps = 1e-6;
constexpr double kDegPerRad = 57.29577951308402;
}

CalcStatus IntersectLines(GridPoint a1, GridPoint a2, GridPoint b1, GridPoint b2, GridPoint& crossing)
{
    const double n1 = a1.north, e1 = a1.east, n2 = a2.north, e2 = a2.east;
    const double n3 = b1.north, e3 = b1.east, n4 = b2.north, e4 = b2.east;
    if (std::fabs(n1 - n2) < kEps && std::fabs(e1 - e2) < kEps)
        return CalcStatus::ZeroLengthLine;
    if (std::fabs(n3 - n4) < kEps && std::fabs(e3 - e4) < kEps)
        return CalcStatus::ZeroLengthSecondLine;
    if (std::fabs(n1 - n2) < kEps && std::fabs(n3 - n4) < kEps)
        return CalcStatus::ParallelLines;
    // Worked on differences from the first typed point: eastings that carry
    // the zone number have few digits to spare below the millimetre, and
    // products of whole coordinates would spend them.
    const double d1n = n2 - n1, d1e = e2 - e1;
    const double d2n = n4 - n3, d2e = e4 - e3;
    const double wn = n3 - n1, we = e3 - e1;
    const double cross = d1n * d2e - d1e * d2n;
    // Parallel lines of any direction: the cross product of the two directions
    // vanishes against their lengths.
    const double l1 = std::hypot(d1n, d1e), l2 = std::hypot(d2n, d2e);
    if (std::fabs(cross) <= 1e-10 * l1 * l2)
        return CalcStatus::ParallelLines;
    const double t = (wn * d2e - we * d2n) / cross;
    const double n = n1 + t * d1n;
    const double e = e1 + t * d1e;
    if (!std::isfinite(n) || !std::isfinite(e))
        return CalcStatus::ParallelLines;
    crossing = {n, e};
    return CalcStatus::Ok;
}

CalcStatus OffsetFromLine(GridPoint a, GridPoint b, GridPoint p, double& angleDegrees, double& distance)
{
    if (std::fabs(a.north - b.north) < kEps && std::fabs(a.east - b.east) < kEps)
        return CalcStatus::ZeroLengthLine;
    const double dn = b.north - a.north, de = b.east - a.east;
    // The cross product, not Heron's formula: exactly 0 on the line, never NaN.
    const double h = std::fabs(dn * (p.east - a.east) - de * (p.north - a.north)) / std::hypot(dn, de);
    double a1 = std::atan2(a.east - b.east, a.north - b.north) * kDegPerRad;
    double a2 = std::atan2(p.east - b.east, p.north - b.north) * kDegPerRad;
    bool raised2 = false;
    if (a1 < kEps)
        a1 += 360;
    if (a2 < kEps) {
        a2 += 360;
        raised2 = true;
    }
    if (a1 >= 360)
        a1 -= 360;
    if (!raised2 && a2 >= 360)
        a2 -= 360;
    double angle = 180 - (a1 - a2);
    if (angle > 180)
        angle -= 360;
    // Rounding of the two azimuths must not show a straight line as "-0".
    if (std::fabs(angle) < 1e-9)
        angle = 0;
    angleDegrees = angle;
    distance = h;
    return CalcStatus::Ok;
}

GridPoint PolarPoint(GridPoint from, double azimuthRadians, double distance)
{
    return {from.north + distance * std::cos(azimuthRadians), from.east + distance * std::sin(azimuthRadians)};
}
