// The one platform clock. Tick counts, Sleep, wait time-outs, timers and the local
// time all read it. It runs in real time, or, for tests, only when advanced by hand.
// Setting the local time moves the platform's own offset; the host clock is never set.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Milliseconds since the platform started, 32 bits, wrapping after 49.7 days.
DWORD GetTickCount();
// Suspends the calling thread on the platform clock. Sleep(0) yields.
void Sleep(DWORD ms);

void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);  // UTC
// Sets the platform's local date and time (milliseconds are ignored, as the device
// keeps its own). Invalid fields fail with ERROR_INVALID_PARAMETER.
BOOL SetLocalTime(const SYSTEMTIME* st);

// Manual mode only: moves the clock forward by ms. Time advances in steps to each
// timer due and each wait deadline in the span; at every step the caller's own
// messages are pumped and the clock waits (in real time, up to the settle limit)
// until every other platform thread has finished its work and waits again, so
// tick sequences come out the same on every run, however busy the host.
// The caller becomes the clock's driver: when the driver itself calls Sleep or
// waits with a time-out (a handler that sleeps, say), the clock moves on for it
// in the same steps, since no other thread would.
void AdvanceClock(uint64_t ms);

namespace PlatformClock {

void UseRealClock();
// Switches to the manual clock, with the UTC time given (ms since 1970) as "now".
// The calling thread becomes the clock's driver (see AdvanceClock).
void UseManualClock(int64_t utcMsSinceEpoch);
void SetClockDriver(DWORD threadId);
bool IsManual();

// Monotonic platform milliseconds (64 bits, never wraps). Deadlines use this scale.
uint64_t NowMs();
// Makes GetTickCount() read 'ticks' now, e.g. just below the 32-bit wrap.
void SetTickCount(DWORD ticks);

// UTC now on the platform clock, including the offset SetLocalTime made.
int64_t UtcNowMs();
// The offset SetLocalTime keeps, so that start-up code can restore it.
int64_t LocalTimeOffsetMs();
void SetLocalTimeOffsetMs(int64_t offset);

// Opt-in for the program (tests leave it off and write nothing): restores the
// offset kept in the device's registry, and from now on SetLocalTime stores every
// new offset there first, failing without any change when it cannot. False when
// nothing (or nothing readable) was stored yet. With false, stops storing.
bool KeepLocalTimeOffsetOnDevice(bool keep = true);
bool KeepsLocalTimeOffsetOnDevice();
bool StoreLocalTimeOffset(int64_t offset);

// The platform's one time zone: the host's (default) or a fixed bias east of UTC.
void UseHostTimeZone();
void UseFixedTimeZone(int minutesEastOfUtc);
int64_t UtcToLocalMs(int64_t utcMs);
int64_t LocalToUtcMs(int64_t localMs);

// Calendar conversions of the device's SYSTEMTIME (no zone involved).
SYSTEMTIME SystemTimeFromMs(int64_t msSinceEpoch);
// False when a field is out of range.
bool MsFromSystemTime(const SYSTEMTIME& st, int64_t* msSinceEpoch);

// Real time the manual clock waits for one thread to reach a wait before it
// names the thread on standard error and moves on without it until it waits
// again: a thread that never waits cannot hang a test. Set 0 for the default.
inline constexpr int kDefaultSettleLimitMs = 60000;
void SetSettleLimitMs(int ms);

} // namespace PlatformClock

struct pollfd;

// Marks the calling thread as waiting outside the platform (a blocking read on a
// device, a join on a foreign thread) so that AdvanceClock does not wait for it.
// Given the descriptors the thread polls, the clock waits for it while one of
// them is ready (data came, another thread's stop was written): it is about to
// come back and act on it. Without them, whatever wakes it comes in real time
// and the clock never waits for it.
class ExternalWaitScope {
public:
    ExternalWaitScope();
    ExternalWaitScope(const pollfd* fds, size_t count);
    ~ExternalWaitScope();
    ExternalWaitScope(const ExternalWaitScope&) = delete;
    ExternalWaitScope& operator=(const ExternalWaitScope&) = delete;
};
