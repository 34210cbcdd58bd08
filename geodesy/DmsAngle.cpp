/*
 * Converts angles between radians and packed dd.mmss by peeling off degrees, minutes and seconds
 * with floor, the sign being handled once at the entry point.
 */
#include "geodesy/DmsAngle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geodesy/GeoConstants.h"

namespace {

double RadiansToDms(double rad) {
    if (std::fabs(rad) <= 1e-9) return 0;
    const double deg = rad * 180.0 / geo::kPi;
    // 1e-12 keeps values like 29.99999999999 from losing a whole unit.
    double whole = std::floor(deg + 1e-12);
    double d = whole;
    double frac = (deg + 1e-12 - whole) * 60.0;
    double m = std::floor(frac + 1e-12);
    frac = (frac + 1e-12 - m) * 60.0;
    double s = std::floor(frac + 1e-12);
    double f = frac + 1e-12 - s;
    // A fraction of 0.9999 s or more becomes a whole second, and the carries then run upwards:
    // 59.99995 s turns into 0 s and one more minute, never 60 in the seconds digits.
    if (f * 10000 >= 9999) {
        s += 1;
        f = 0;
    }
    if (s >= 60) {
        s -= 60;
        m += 1;
    }
    if (m >= 60) {
        m -= 60;
        d += 1;
    }
    const double packed = d + m * 0.01 + s * 0.0001 + f * 0.0001;
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", packed);
    return std::strtod(text, nullptr);
}

double DmsToRadians(double dms) {
    if (std::fabs(dms) <= 1e-9) return 0;
    const double d = std::floor(dms + 1e-12);
    // For 10.30 this gives 30 minutes, hence 10.5 degrees.
    double frac = (dms - d) * 100 + 1e-12;
    const double m = std::floor(frac);
    frac = (frac - m) * 100 + 1e-12;
    const double s = std::floor(frac);
    const double f = frac - s;
    const double deg = d + m / 60 + s / 3600 + f / 3600;
    return deg * geo::kPi / 180.0;
}

}  // namespace

double ConvertDmsAngle(double value, int mode) {
    // Floor would round a negative angle away from zero, so the magnitude is converted and
    // negated.
    if (value < 0) return -ConvertDmsAngle(-value, mode);
    if (mode == 0) return RadiansToDms(value);
    if (mode == 1) return DmsToRadians(value);
    return 0;
}
