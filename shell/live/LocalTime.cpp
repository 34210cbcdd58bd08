/*
 * Converts UTC fields to epoch seconds, adds the zone's signed offset and splits the sum back into
 * local fields. Day, month and year carries are thus left to the time library. The machine's own
 * time zone plays no part.
 */
#include "shell/live/LocalTime.h"

#include <cmath>
#include <ctime>
#include <cwchar>

namespace {

long ReadInt(const std::wstring& text)
{
    long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        value = value * 10 + (c - L'0');
        // Ends long digit runs early: value can't pass 10000009.
        if (value > 1000000)
            break;
    }
    return value;
}

} // namespace

long ZoneOffsetSeconds(const std::wstring& zone)
{
    // The sign is taken off first, so "-0.30" still counts as west: -1800 seconds.
    const bool west = !zone.empty() && zone[0] == L'-';
    const std::wstring body = west ? zone.substr(1) : zone;
    const size_t dot = body.find(L'.');
    const long hours = ReadInt(body.substr(0, dot));
    long minutes = 0, seconds = 0;
    if (dot != std::wstring::npos) {
        const std::wstring frac = body.substr(dot + 1);
        // Digits are read as written: "5.30" gives 30 minutes, 19800 seconds in all.
        minutes = ReadInt(frac.substr(0, 2));
        if (frac.size() > 2)
            seconds = ReadInt(frac.substr(2, 2));
    }
    const long offset = (hours * 60 + minutes) * 60 + seconds;
    return west ? -offset : offset;
}

void AdjustDateTime(SolutionRecord& r, const std::wstring& zone)
{
    if (r.utcYear == 0 || r.utcMonth == 0 || r.utcDay == 0)
        return;
    // timegm carries days past the month's end and months past December.
    std::tm tm{};
    tm.tm_year = r.utcYear - 1900;
    tm.tm_mon = r.utcMonth - 1;
    tm.tm_mday = r.utcDay;
    tm.tm_hour = r.utcHour;
    tm.tm_min = r.utcMinute;
    tm.tm_sec = static_cast<int>(std::trunc(r.utcSecond));
    const time_t utc = timegm(&tm);
    if (utc == static_cast<time_t>(-1)) {
        r.localYear = r.localMonth = r.localDay = r.localMinute = 0;
        // Hour -1 marks a failed conversion.
        r.localHour = -1;
        r.localSecond = 0;
        return;
    }
    // 23:30 UTC with zone "8" becomes 07:30 on the next day.
    const time_t local = utc + ZoneOffsetSeconds(zone);
    std::tm out{};
    gmtime_r(&local, &out);
    r.localYear = out.tm_year + 1900;
    r.localMonth = out.tm_mon + 1;
    r.localDay = out.tm_mday;
    r.localHour = out.tm_hour;
    r.localMinute = out.tm_min;
    r.localSecond = out.tm_sec;
}
