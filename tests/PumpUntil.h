// The wait of a test whose thread runs platform windows: it keeps handling
// its messages while it waits (tests/Waiting.h says how a test waits).
#pragma once

#include "tests/Waiting.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"

#include <functional>

// Runs the calling thread's messages until `done` holds or `limit` passes (real
// time); true when it held.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit)
{
    return WaitUntil(
        [&] {
            PumpUntilIdle();
            return done();
        },
        limit, std::chrono::milliseconds(2));
}

// One second on the manual clock, then `real` of real time with the messages
// handled, for what runs beside the program on real time (the built-in
// simulator, a peer process, a caster).
inline void SecondBeside(std::chrono::milliseconds real = std::chrono::milliseconds(250))
{
    AdvanceClock(1000);
    PumpUntil([] { return false; }, real);
}

// Such seconds until `done` holds; bounded by the tests' generous limit in real
// time, never by a count of seconds sized for a quiet machine.
inline bool SecondsBesideUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds real = std::chrono::milliseconds(250))
{
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        SecondBeside(real);
    }
    return true;
}
