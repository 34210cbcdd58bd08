// Events, mutexes, critical sections and the wait functions, on the platform clock.
// A thread waiting here keeps handling messages sent to its windows from other
// threads, so a UI thread joining a worker that is blocked in a send never deadlocks.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"

#include <memory>
#include <mutex>
#include <string>

class KernelObject;

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;

// Named objects share one process-local name space. Creating a name that exists
// gives a new handle to the existing object and ERROR_ALREADY_EXISTS (a different
// kind under that name fails with ERROR_INVALID_HANDLE).
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);  // ERROR_FILE_NOT_FOUND when absent
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);

// Recursive, owned by the thread that acquired it; a thread that ends while owning
// it leaves it abandoned (the next wait returns WAIT_ABANDONED).
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE h);  // ERROR_NOT_OWNER from another thread

// WAIT_OBJECT_0 (+ index), WAIT_ABANDONED_0 (+ index), WAIT_TIMEOUT, or WAIT_FAILED
// for a handle that is not a waitable object or is closed during the wait.
DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// Process-local name table for the device library's own named objects.
std::shared_ptr<KernelObject> FindNamedObject(const std::wstring& name);
// False when the name is taken by a live object.
bool AddNamedObject(const std::wstring& name, std::shared_ptr<KernelObject> object);

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
