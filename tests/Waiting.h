// How a test waits for another thread, a process or the window: on the
// condition it needs, checked until it holds, within a generous limit; never
// on a pause, a count of loop turns or "it should be there by now". A busy
// machine (CI on a fresh clone, `scripts/test --stress`) can hold any thread
// or process back for seconds (docs/testing.md).
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

// Long enough for the slowest tree (ThreadSanitizer) on a loaded machine; a
// test that passes waits only as long as its condition takes.
inline constexpr std::chrono::milliseconds kWaitLimit{std::chrono::seconds(60)};

// Checks `done` every `every` until it holds or `limit` passes; true when it held.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds every = std::chrono::milliseconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(every);
    }
    return true;
}

// Reads what `fd` brings (a pty's master, a pipe, a socket; blocking or not)
// onto `heard` until `done(heard)` holds or `limit` passes; true when it held.
// The end of the stream ends the wait too.
template <class Done>
bool ReadUntil(int fd, std::string& heard, Done&& done, std::chrono::milliseconds limit = kWaitLimit)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + limit;
    while (!done(heard)) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR)
            return done(heard);
        if (ready <= 0)
            continue;
        if (!(p.revents & POLLIN)) {
            // A pty's master hears a hang-up while its other end is closed (a port reopening): wait on.
            std::this_thread::sleep_for(milliseconds(5));
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            heard.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EIO))
            return done(heard);
        else if (errno == EIO)
            std::this_thread::sleep_for(milliseconds(5));  // the pty's other end is closed for now
    }
    return true;
}
