/*
 * Splits an angle into NMEA degrees and minutes and maps solution types to GGA quality. The sign
 * is dropped, so the caller prints the hemisphere.
 */
#include "receiver/NmeaFields.h"

#include <cmath>

void NmeaDegreesMinutes(double value, int decimals, int& degrees, double& minutes)
{
    const double a = std::fabs(value);
    const double scale = std::pow(10.0, decimals);
    degrees = static_cast<int>(std::floor(a));
    minutes = std::round((a - degrees) * 60.0 * scale) / scale;
    // With five decimals, 47.9999999999 rounds to 60 minutes and becomes 48 degrees 0.
    if (minutes >= 60.0) {
        minutes -= 60.0;
        ++degrees;
    }
}

int NmeaGgaQuality(int solutionType)
{
    switch (solutionType) {
    case 0: return 0;
    case 1:
    case 2: return 1;
    case 3:
    case 4:
    case 5: return 2;
    case 6: return 4;
    default: return 1;
    }
}
