/*
 * Turns a solution record into the strings shown on screen, and converts geodetic to earth-centred
 * coordinates to measure the straight-line distance to the base. The two heights shown are reduced
 * by the antenna height, while the distance works from the record's own height.
 */
#include "receiver/PositionTexts.h"

#include "platform/base/Format.h"
#include "shell/helpers/DmsText.h"

#include <cmath>

void Wgs84ToEcef(double latDeg, double lonDeg, double h, double& x, double& y, double& z)
{
    const double a = 6378137.0;
    const double f = 1.0 / 298.257223563;
    const double e2 = f * (2.0 - f);
    const double b = latDeg * M_PI / 180.0, l = lonDeg * M_PI / 180.0;
    // Radius of curvature in the prime vertical: equal to a at the equator, where latitude and
    // longitude 0 give x = 6378137 + h, and largest at the poles.
    const double n = a / std::sqrt(1.0 - e2 * std::sin(b) * std::sin(b));
    x = (n + h) * std::cos(b) * std::cos(l);
    y = (n + h) * std::cos(b) * std::sin(l);
    z = (n * (1.0 - e2) + h) * std::sin(b);
}

void FormatPositionTexts(PositionTexts& t, const SolutionRecord& r, double antennaHeight, const double* baseXyz)
{
    t.latitude = FormatDms(r.latitude, 1, 4);
    t.longitude = FormatDms(r.longitude, 1, 4);
    t.height = FormatW(L"%.3fm", r.height - antennaHeight);
    t.north = FormatW(L"%.3fm", r.north);
    t.east = FormatW(L"%.3fm", r.east);
    t.gridHeight = FormatW(L"%.3fm", r.up - antennaHeight);
    t.status = r.statusText;
    t.satsTracked = FormatW(L"%d", r.satsTracked);
    t.satsUsed = FormatW(L"%d", r.satsUsed);
    t.pdop = FormatW(L"%.2f", r.pdop);
    t.hdop = FormatW(L"%.2f", r.hdop);
    t.vdop = FormatW(L"%.2f", r.vdop);
    t.residual = FormatW(L"%.3fm", static_cast<double>(r.residualSigma));
    t.localDate = FormatW(L"%d-%02d-%02d", r.localYear, r.localMonth, r.localDay);
    t.localTime = FormatW(L"%02d:%02d:%.2f", r.localHour, r.localMinute, r.localSecond);
    t.utcDate = FormatW(L"%d-%02d-%02d", r.utcYear, r.utcMonth, r.utcDay);
    t.utcTime = FormatW(L"%02d:%02d:%.2f", r.utcHour, r.utcMinute, r.utcSecond);
    // Cleared first so that a distance from an earlier fix does not remain once the base is
    // unknown.
    t.baseDistance.clear();
    if (baseXyz) {
        double x, y, z;
        Wgs84ToEcef(r.latitude, r.longitude, r.height, x, y, z);
        const double d = std::sqrt((x - baseXyz[0]) * (x - baseXyz[0]) + (y - baseXyz[1]) * (y - baseXyz[1]) +
                                   (z - baseXyz[2]) * (z - baseXyz[2]));
        t.baseDistance = FormatW(L"%.3fm", d);
    }
}
