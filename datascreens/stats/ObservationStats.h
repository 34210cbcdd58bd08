// How well the epochs collected for one point agree: their mean PDOP and
// standard deviation, and their scatter around a compare point. No window.
#pragma once

#include "datastore/CorLib.h"
#include "datastore/Feature.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A compare point in the local grid.
struct ComparePoint {
    std::wstring name;
    double north = 0, east = 0, height = 0;
};

struct ObservationStats {
    std::optional<double> meanPdop, meanStd;
    // Only when there are epochs and a compare point.
    std::optional<double> meanDistance, meanAbsDh;
    // Per epoch: north, east and height offsets from the compare point.
    std::vector<double> dNorth, dEast, dHeight;
};

ObservationStats ComputeObservationStats(const EpochBuffer& epochs, const std::optional<ComparePoint>& compare);

// The average of the epochs as the automatic compare point; none when the buffer cannot average.
std::optional<ComparePoint> AutomaticComparePoint(const EpochBuffer& epochs);

// Latitude, longitude (degrees) and ellipsoidal height to grid north, east and height.
using WgsToLocalFn = std::function<void(double lat, double lon, double h, double& north, double& east, double& up)>;
// A navigation target as a compare point: a geodetic target has no plane
// coordinates of its own, so they are computed in the current system.
ComparePoint ComparePointOfTarget(const StakeTarget& target, const WgsToLocalFn& wgsToLocal);
