// The display texts of the live fix that the status line and the status
// pages show, renewed for each fix with at least one satellite used.
#pragma once

#include "receiver/SolutionRecord.h"

#include <string>

struct PositionTexts {
    std::wstring latitude, longitude, height;  // height: ellipsoidal minus antenna
    std::wstring north, east, gridHeight;      // gridHeight: local minus antenna
    std::wstring status;
    std::wstring satsTracked, satsUsed;
    std::wstring pdop, hdop, vdop;
    std::wstring residual;
    std::wstring localDate, localTime, utcDate, utcTime;
    std::wstring baseDistance;  // empty while no reference station is known
};

// Earth-centred coordinates on WGS-84 of latitude, longitude (degrees) and height.
void Wgs84ToEcef(double latDeg, double lonDeg, double h, double& x, double& y, double& z);

// base: the reference station's earth-centred position, or null when unknown.
void FormatPositionTexts(PositionTexts& texts, const SolutionRecord& record, double antennaHeight,
                         const double* baseXyz);
