/*
 * Supplies the program's time: a millisecond counter, a 32-bit tick count, and UTC and local
 * calendar time. The counter follows the host's steady clock or, in manual mode, stands still
 * until it is advanced. Setting the local time leaves the host's clock alone and changes an offset
 * that is added to UTC in both modes. All of this shares one state behind a non-recursive mutex,
 * so a function holding it must not call another that locks it.
 */
#include "platform/core/Clock.h"

#include "platform/core/CoreState.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

struct ClockState {
    std::mutex mutex;
    bool manual = false;
    uint64_t manualNow = 0;
    // Real mode: NowMs = realBase + (steady now - realStart).
    uint64_t realBase = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    // Manual mode: UTC = utcAnchor + (NowMs - nowAtAnchor).
    int64_t utcAnchor = 0;
    uint64_t nowAtAnchor = 0;
    // Added to the counter modulo 2^32 to give the tick count.
    uint32_t tickOffset = 0;
    int64_t localOffset = 0;
    bool fixedZone = false;
    int zoneMinutes = 0;
};

ClockState& State()
{
    static auto* s = new ClockState;  // never destroyed: threads may still run at exit
    return *s;
}

// The caller must hold s.mutex.
uint64_t NowLocked(ClockState& s)
{
    if (s.manual)
        return s.manualNow;
    auto elapsed = std::chrono::steady_clock::now() - s.realStart;
    return s.realBase + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int64_t HostUtcMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes month 10 of
    // year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// is January 1, and the last line moves the year from 1969 to 1970.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Rounds down where C++ division rounds toward zero: -1 / 1000 gives -1, not 0. Times before 1970
// need this to land in the right second and day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

namespace PlatformClock {

void UseRealClock()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    if (!s.manual)
        return;
    // The counter continues from its manual value, so it doesn't jump back. The early return above
    // matters: in real mode manualNow may be out of date.
    s.realBase = s.manualNow;
    s.realStart = std::chrono::steady_clock::now();
    s.manual = false;
}

void UseManualClock(int64_t utcMsSinceEpoch)
{
    SetClockDriver(core_detail::Current().id);
    auto& s = State();
    std::lock_guard g(s.mutex);
    // Must precede manual = true, after which NowLocked would return the old manualNow. The
    // counter carries on from its present value; only UTC is set anew.
    s.manualNow = NowLocked(s);
    s.manual = true;
    s.utcAnchor = utcMsSinceEpoch;
    s.nowAtAnchor = s.manualNow;
}

bool IsManual()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    return s.manual;
}

uint64_t NowMs()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    return NowLocked(s);
}

// Only AdvanceClock moves manual time; it lives beside the settling logic.
void AdvanceManualNowTo(uint64_t now)
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    // Requests to move backwards are ignored, so the counter doesn't run back.
    if (s.manual && now > s.manualNow)
        s.manualNow = now;
}

void SetTickCount(DWORD ticks)
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    // Unsigned wrap-around is intended. With the counter at 5000, setting 0xFFFFFFF0 stores
    // 0xFFFFEC68, and 32 ms later GetTickCount returns 0x10.
    s.tickOffset = ticks - static_cast<uint32_t>(NowLocked(s));
}

int64_t UtcNowMs()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    int64_t base = s.manual ? s.utcAnchor + static_cast<int64_t>(s.manualNow - s.nowAtAnchor) : HostUtcMs();
    return base + s.localOffset;
}

int64_t LocalTimeOffsetMs()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    return s.localOffset;
}

void SetLocalTimeOffsetMs(int64_t offset)
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    s.localOffset = offset;
}

void UseHostTimeZone()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    s.fixedZone = false;
}

void UseFixedTimeZone(int minutesEastOfUtc)
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    s.fixedZone = true;
    s.zoneMinutes = minutesEastOfUtc;
}

int64_t UtcToLocalMs(int64_t utcMs)
{
    auto& s = State();
    {
        // Released before localtime_r, which needs none of this state.
        std::lock_guard g(s.mutex);
        if (s.fixedZone)
            return utcMs + int64_t(s.zoneMinutes) * 60000;
    }
    time_t t = static_cast<time_t>(FloorDiv(utcMs, 1000));
    struct tm tmv {};
    if (!localtime_r(&t, &tmv))
        return utcMs;
    return utcMs + int64_t(tmv.tm_gmtoff) * 1000;
}

int64_t LocalToUtcMs(int64_t localMs)
{
    auto& s = State();
    {
        // Must be released before UtcToLocalMs is called below, as that locks the same mutex.
        std::lock_guard g(s.mutex);
        if (s.fixedZone)
            return localMs - int64_t(s.zoneMinutes) * 60000;
    }
    // The host zone may change its offset (summer time): take the offset that
    // applies at the resulting instant, trying the offset at the local reading first.
    int64_t guess = localMs - (UtcToLocalMs(localMs) - localMs);
    // Say the zone goes from +1 to +2 hours at 01:00 UTC and the local time is 01:30. Read as UTC
    // that falls after the change, so the guess uses +2 and gives 23:30 the day before; there the
    // offset is +1, and the result is 00:30 UTC.
    int64_t offset = UtcToLocalMs(guess) - guess;
    return localMs - offset;
}

SYSTEMTIME SystemTimeFromMs(int64_t ms)
{
    int64_t days = FloorDiv(ms, 86400000);
    // Between 0 and 86399999 even for negative ms, because days was rounded down.
    int64_t rest = ms - days * 86400000;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // Sunday is 0. Adding 7 keeps the remainder positive: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(rest / 3600000);
    st.wMinute = static_cast<WORD>(rest / 60000 % 60);
    st.wSecond = static_cast<WORD>(rest / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(rest % 1000);
    return st;
}

// Rejects dates that don't exist and leaves *out untouched then. wDayOfWeek is not checked.
bool MsFromSystemTime(const SYSTEMTIME& st, int64_t* out)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1)
        return false;
    unsigned dim = kDays[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear) ? 1 : 0);
    if (st.wDay > dim || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    *out = days * 86400000 + int64_t(st.wHour) * 3600000 + int64_t(st.wMinute) * 60000 +
           int64_t(st.wSecond) * 1000 + st.wMilliseconds;
    return true;
}

} // namespace PlatformClock

DWORD GetTickCount()
{
    auto& s = State();
    std::lock_guard g(s.mutex);
    return static_cast<DWORD>(NowLocked(s)) + s.tickOffset;
}

void GetSystemTime(SYSTEMTIME* st)
{
    if (st)
        *st = PlatformClock::SystemTimeFromMs(PlatformClock::UtcNowMs());
}

void GetLocalTime(SYSTEMTIME* st)
{
    if (st)
        *st = PlatformClock::SystemTimeFromMs(PlatformClock::UtcToLocalMs(PlatformClock::UtcNowMs()));
}

BOOL SetLocalTime(const SYSTEMTIME* st)
{
    int64_t wantedLocal;
    if (!st || !PlatformClock::MsFromSystemTime(*st, &wantedLocal)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The device keeps its own milliseconds; only the given fields move the clock.
    int64_t utcNow = PlatformClock::UtcNowMs();
    int64_t localNow = PlatformClock::UtcToLocalMs(utcNow);
    // Swaps the given milliseconds for the current ones: asking for 10:00:00.000 when the clock
    // shows .345 sets 10:00:00.345.
    wantedLocal += ((localNow % 1000) + 1000) % 1000 - st->wMilliseconds;
    int64_t wantedUtc = PlatformClock::LocalToUtcMs(wantedLocal);
    // utcNow already contains the present offset, so the difference is added to it: with an offset
    // of 5000 and a wanted time 60000 ms ahead, the new offset is 65000.
    int64_t offset = PlatformClock::LocalTimeOffsetMs() + (wantedUtc - utcNow);
    if (PlatformClock::KeepsLocalTimeOffsetOnDevice() && !PlatformClock::StoreLocalTimeOffset(offset))
        return FALSE;  // the clock keeps its old time rather than one a restart would lose
    PlatformClock::SetLocalTimeOffsetMs(offset);
    return TRUE;
}
