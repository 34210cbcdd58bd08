// GPS week and seconds of week to a UTC calendar date and time of day.
#pragma once

#include <cstdint>

struct UtcDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    double second = 0.0;  // with fraction
};

// GPS minus UTC in whole seconds at a GPS time given as seconds since the GPS
// epoch (1980-01-06 00:00:00).
int32_t GpsMinusUtcSeconds(int64_t gpsSecondsSinceEpoch);

// Converts GPS time (week, seconds of week) to UTC, leap seconds removed.
// Returns false and leaves `out` untouched when the seconds are not a finite
// value in [0, 604800).
bool GpsToUtc(uint32_t week, double secondsOfWeek, UtcDateTime& out);

// Civil date of a day count from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t daysSince1970, int32_t& year, int32_t& month, int32_t& day);
// Day count from 1970-01-01 of a civil date.
int64_t DaysFromCivil(int32_t year, int32_t month, int32_t day);
