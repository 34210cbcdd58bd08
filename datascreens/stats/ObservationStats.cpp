/*
 * Turns the epochs of one point into figures for their spread. The PDOP and STD means come from
 * the buffer itself; offsets and distances need a compare point, which the other two functions
 * supply from the average of the epochs or from a navigation target.
 */
#include "datascreens/stats/ObservationStats.h"

#include <cmath>

ObservationStats ComputeObservationStats(const EpochBuffer& epochs, const std::optional<ComparePoint>& compare)
{
    ObservationStats s;
    double v = 0;
    if (epochs.MeanPdop(v))
        s.meanPdop = v;
    if (epochs.MeanStd(v))
        s.meanStd = v;
    // Returning here also keeps the epoch count from being zero in the divisions below.
    if (epochs.GetSize() == 0 || !compare)
        return s;
    double distances = 0, dhs = 0;
    for (const SolutionRecord& e : epochs.Epochs()) {
        const double dN = e.north - compare->north, dE = e.east - compare->east, dh = e.up - compare->height;
        distances += std::sqrt(dE * dE + dN * dN);
        // Signs are dropped so that offsets do not cancel: +0.02 and -0.04 give a mean of 0.03.
        dhs += std::fabs(dh);
        s.dNorth.push_back(dN);
        s.dEast.push_back(dE);
        s.dHeight.push_back(dh);
    }
    const double n = static_cast<double>(epochs.GetSize());
    s.meanDistance = distances / n;
    s.meanAbsDh = dhs / n;
    return s;
}

std::optional<ComparePoint> AutomaticComparePoint(const EpochBuffer& epochs)
{
    SolutionRecord average;
    if (!epochs.AverageSolution(average))
        return std::nullopt;
    return ComparePoint{L"", average.north, average.east, average.up};
}

ComparePoint ComparePointOfTarget(const StakeTarget& target, const WgsToLocalFn& wgsToLocal)
{
    ComparePoint p{target.name, target.north, target.east, target.height};
    if (target.nCoordKind == kCorLibGeodetic && wgsToLocal)
        wgsToLocal(target.latitude, target.longitude, target.ellHeight, p.north, p.east, p.height);
    return p;
}
