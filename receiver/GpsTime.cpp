#include "receiver/GpsTime.h"

#include <array>
#include <cmath>
#include <iterator>

namespace {

// UTC dates from which GPS time ran ahead of UTC by `offset` seconds.
// Extend this list when a new leap second is announced.
struct LeapStep {
    int32_t year, month, day, offset;
};
constexpr LeapStep kLeapSteps[] = {
    {1981, 7, 1, 1},  {1982, 7, 1, 2},  {1983, 7, 1, 3},  {1985, 7, 1, 4},  {1988, 1, 1, 5},
    {1990, 1, 1, 6},  {1991, 1, 1, 7},  {1992, 7, 1, 8},  {1993, 7, 1, 9},  {1994, 7, 1, 10},
    {1996, 1, 1, 11}, {1997, 7, 1, 12}, {1999, 1, 1, 13}, {2006, 1, 1, 14}, {2009, 1, 1, 15},
    {2012, 7, 1, 16}, {2015, 7, 1, 17}, {2017, 1, 1, 18},
};

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerWeek = 604800;

constexpr int64_t CivilDays(int32_t y, int32_t m, int32_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t kGpsEpochDays = CivilDays(1980, 1, 6);
int64_t GpsEpochDays() { return kGpsEpochDays; }

// The GPS second at which each step takes effect: its UTC midnight, which on
// the GPS scale lies `offset` seconds later. Worked out once, at compile time:
// every vertex of a data file read back asks.
constexpr auto kLeapGpsSeconds = [] {
    std::array<int64_t, std::size(kLeapSteps)> at{};
    for (size_t i = 0; i < at.size(); ++i) {
        const LeapStep& s = kLeapSteps[i];
        at[i] = (CivilDays(s.year, s.month, s.day) - kGpsEpochDays) * kSecondsPerDay + s.offset;
    }
    return at;
}();

}  // namespace

int64_t DaysFromCivil(int32_t y, int32_t m, int32_t d) { return CivilDays(y, m, d); }

void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(y + (month <= 2));
}

int32_t GpsMinusUtcSeconds(int64_t gpsSeconds)
{
    // From the newest step back: most times asked about are recent.
    for (size_t i = kLeapGpsSeconds.size(); i-- > 0;)
        if (gpsSeconds >= kLeapGpsSeconds[i]) return kLeapSteps[i].offset;
    return 0;
}

bool GpsToUtc(uint32_t week, double secondsOfWeek, UtcDateTime& out)
{
    if (!std::isfinite(secondsOfWeek) || secondsOfWeek < 0.0 || secondsOfWeek >= double(kSecondsPerWeek))
        return false;
    const double whole = std::floor(secondsOfWeek);
    const double fraction = secondsOfWeek - whole;
    const int64_t gps = int64_t(week) * kSecondsPerWeek + int64_t(whole);
    const int64_t utc = gps - GpsMinusUtcSeconds(gps);
    const int64_t days = (utc >= 0 ? utc / kSecondsPerDay : (utc - kSecondsPerDay + 1) / kSecondsPerDay);
    const int64_t secondOfDay = utc - days * kSecondsPerDay;
    CivilFromDays(GpsEpochDays() + days, out.year, out.month, out.day);
    out.hour = int32_t(secondOfDay / 3600);
    out.minute = int32_t((secondOfDay / 60) % 60);
    out.second = double(secondOfDay % 60) + fraction;
    return true;
}
