#include "datastore/CorLibFollow.h"

#include <cmath>

namespace {
// The record dialog writes plane copies to the millimetre and geodetic copies
// to a ten-thousandth of an arc second.
constexpr double kPlaneTolerance = 0.002;     // metres
constexpr double kGeodeticTolerance = 1e-7;  // degrees

bool IsCopyOf(const CorLibPoint& p, const StoredPointChange& change) {
    if (p.bDeleted || p.nSource != kSourceSurvey || p.strName != change.oldName || p.strCode != change.oldCode)
        return false;
    const StakeTarget at = CorLibPointToTarget(p);
    for (const SolutionRecord& v : change.vertices) {
        if (p.nCoordKind == kCorLibPlane && std::fabs(at.north - v.north) < kPlaneTolerance &&
            std::fabs(at.east - v.east) < kPlaneTolerance)
            return true;
        if (p.nCoordKind == kCorLibGeodetic && std::fabs(at.latitude - v.latitude) < kGeodeticTolerance &&
            std::fabs(at.longitude - v.longitude) < kGeodeticTolerance)
            return true;
    }
    return false;
}
}  // namespace

int FollowStoredPoint(CCorLib& library, const StoredPointChange& change) {
    int changed = 0;
    const CorLibPointList& all = library.m_AllPoints;
    for (size_t i = 0; i < all.size(); ++i) {
        // Told apart by what a slot holds before a point is made of it.
        if (all.DeletedAt(i) || all.SourceAt(i) != kSourceSurvey || all.NameAt(i) != change.oldName) continue;
        const CorLibPoint p = all[i];
        if (!IsCopyOf(p, change)) continue;
        CorLibPoint copy = p;
        if (change.deleted) {
            copy.bDeleted = 1;
        } else {
            copy.strName = change.newName;
            copy.strCode = change.newCode;
        }
        library.ModifyPoint(copy);
        ++changed;
    }
    if (changed) library.MarkModified();
    return changed;
}
