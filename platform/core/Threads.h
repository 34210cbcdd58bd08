// Threads. A platform thread has a message queue from its first instruction, so
// messages can be posted to it at once. It ends by returning; there is no way to
// kill one: a thread is asked to stop (an event) and then joined.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;

// The handle is waitable: signalled when the thread has ended (join with
// WaitForSingleObject and a time-out). Windows the thread still owns when it ends
// are destroyed on it.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
// Priorities are recorded only; the host schedules.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Test hook: waits (in real time, without handling the caller's messages) until
// every other platform thread is blocked in a platform wait. False on time-out.
bool WaitUntilOtherThreadsBlocked(DWORD realTimeoutMs);
