/*
 * Keeps the most recent debug texts in one mutex-guarded queue shared by all threads, and can echo
 * each text to standard error before taking the lock.
 */
#include "platform/core/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kKept = 1000;

struct Ring {
    std::mutex mutex;
    std::deque<std::wstring> lines;
};

Ring& TheRing()
{
    static auto* r = new Ring;  // never destroyed: threads may still log at exit
    return *r;
}

} // namespace

void OutputDebugStringW(LPCWSTR text)
{
    std::wstring s = text ? text : L"";
    // Read once, on the first call, so later changes to the environment have no effect.
    static const bool echo = std::getenv("PELAGOR_DEBUG_OUTPUT") != nullptr;
    if (echo)
        std::fprintf(stderr, "%ls", s.c_str());
    auto& r = TheRing();
    std::lock_guard g(r.mutex);
    // The 1001st text pushes out the oldest.
    r.lines.push_back(std::move(s));
    if (r.lines.size() > kKept)
        r.lines.pop_front();
}

namespace DebugOutputLog {

std::vector<std::wstring> Lines()
{
    auto& r = TheRing();
    std::lock_guard g(r.mutex);
    return {r.lines.begin(), r.lines.end()};
}

void Clear()
{
    auto& r = TheRing();
    std::lock_guard g(r.mutex);
    r.lines.clear();
}

} // namespace DebugOutputLog
