/*
 * Message queues are built here as waitable kernel objects: each handle leads to one end, for
 * reading or writing, and the ends opened under one name share a single queue. A read or write
 * takes the core lock, tries its step and, if it cannot proceed, lets go of the lock and waits on
 * its own handle. Being woken only means it is worth trying again, so both calls loop and check
 * the queue afresh. Steps that change messages or the set of ends wake the ends, which then judge
 * their own signalled state.
 */
#include "platform/device/MsgQueue.h"

#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

class QueueEnd;

// The queue itself: kept in the name table while an end is open.
class Queue : public KernelObject {
public:
    MSGQUEUEOPTIONS options;
    std::deque<std::vector<BYTE>> messages;
    // Messages kept beyond the limit, in order. It is non-empty only while messages is full,
    // because Refill runs after each removal; with no limit it is never used.
    std::deque<std::vector<BYTE>> backlog;
    // Raw pointers: an end must take itself out before it is destroyed, which OnLastHandleClosed
    // does.
    std::vector<QueueEnd*> ends;  // under the core lock
    int readers = 0;
    int writers = 0;
    // Tells a queue whose writers have left from one that no writer has opened yet, so a reader
    // that comes first waits instead of failing.
    bool everHadWriter = false;

    bool Full() const { return options.dwMaxMessages != 0 && messages.size() >= options.dwMaxMessages; }
    void Refill()
    {
        // With a limit of 2 and three messages in the backlog, one read leaves one message; this
        // moves one over and two stay behind.
        while (!backlog.empty() && !Full()) {
            messages.push_back(std::move(backlog.front()));
            backlog.pop_front();
        }
    }
    void WakeEnds();
};

class QueueEnd : public KernelObject {
public:
    // Changes the list of ends and the counts, so it must be constructed under the core lock.
    QueueEnd(std::shared_ptr<Queue> q, bool read) : queue(std::move(q)), read(read)
    {
        queue->ends.push_back(this);
        (read ? queue->readers : queue->writers)++;
        if (!read)
            queue->everHadWriter = true;
    }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override
    {
        // A broken queue counts as signalled too: the waiting reader has to wake in order to
        // report the error. A writer without readers is signalled for the same reason.
        if (read)
            return !queue->messages.empty() || Broken();
        return !queue->Full() || queue->readers == 0;
    }
    bool Broken() const
    {
        return !(queue->options.dwFlags & MSGQUEUE_ALLOW_BROKEN) && queue->everHadWriter && queue->writers == 0;
    }
    void OnLastHandleClosed() override
    {
        // CreateMsgQueue also calls this directly when it gets no handle; the flag keeps the
        // counts from dropping twice.
        if (closed)
            return;
        closed = true;
        auto& e = queue->ends;
        e.erase(std::remove(e.begin(), e.end(), this), e.end());
        (read ? queue->readers : queue->writers)--;
        // The last writer or reader leaving can turn the other side's wait into an error, so those
        // ends must look again.
        queue->WakeEnds();
    }
    std::shared_ptr<Queue> queue;
    bool read;
    bool closed = false;
};

void Queue::WakeEnds()
{
    for (QueueEnd* e : ends)
        e->WakeWaiters();
}

std::shared_ptr<QueueEnd> FindEnd(HANDLE h)
{
    auto e = LookupObjectAs<QueueEnd>(h);
    if (!e)
        SetLastError(ERROR_INVALID_HANDLE);
    return e;
}

uint64_t DeadlineOf(DWORD timeoutMs)
{
    return timeoutMs == INFINITE ? UINT64_MAX : PlatformClock::NowMs() + timeoutMs;
}

DWORD Remaining(uint64_t deadline)
{
    if (deadline == UINT64_MAX)
        return INFINITE;
    const uint64_t now = PlatformClock::NowMs();
    // A finite wait is capped at 0x7FFFFFFF and so can never be mistaken for INFINITE.
    return now >= deadline ? 0 : static_cast<DWORD>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
}

// Waits on the end until it is signalled or the deadline passes. False on time-out
// or when the handle went bad (last error set).
bool WaitEnd(HANDLE h, uint64_t deadline)
{
    const DWORD r = WaitForSingleObject(h, Remaining(deadline));
    if (r == WAIT_OBJECT_0)
        return true;
    SetLastError(r == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options)
{
    if (!options || options->cbMaxMessage == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring key = name && *name ? L"msgqueue:" + std::wstring(name) : std::wstring();
    std::shared_ptr<Queue> queue;
    bool existed = false;
    // If another thread adds the same name between the lookup and the add, the add fails and the
    // second pass finds that thread's queue.
    for (int attempt = 0; attempt < 2 && !queue; attempt++) {
        if (!key.empty())
            queue = std::dynamic_pointer_cast<Queue>(FindNamedObject(key));
        existed = queue != nullptr;
        if (!queue) {
            auto fresh = std::make_shared<Queue>();
            fresh->options = *options;
            if (key.empty() || AddNamedObject(key, fresh))
                queue = fresh;
        }
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::shared_ptr<QueueEnd> end;
    {
        CoreLockGuard lock;
        // When the queue already existed, only bReadAccess is used from the options; limits and
        // flags stay those of its creator.
        end = std::make_shared<QueueEnd>(queue, options->bReadAccess != FALSE);
        queue->WakeEnds();
    }
    // The name table holds the queue weakly; the ends keep it alive.
    const HANDLE h = AddObjectHandle(end);
    if (!h) {
        CoreLockGuard lock;
        // No handle exists whose closing would undo the constructor, so the end is taken out by
        // hand; otherwise the queue would keep a stale pointer and a count one too high.
        end->OnLastHandleClosed();
        SetLastError(ERROR_OUTOFMEMORY);
        return 0;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadMsgQueue(HANDLE h, void* buffer, DWORD bufferSize, DWORD* bytesRead, DWORD timeoutMs, DWORD* flags)
{
    auto end = FindEnd(h);
    if (!end)
        return FALSE;
    if (!end->read || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fixed once, so that retries after losing a message to another reader share one time-out.
    const uint64_t deadline = DeadlineOf(timeoutMs);
    for (;;) {
        {
            CoreLockGuard lock;
            Queue& q = *end->queue;
            if (!q.messages.empty()) {
                auto& m = q.messages.front();
                if (m.size() > bufferSize) {
                    SetLastError(ERROR_INSUFFICIENT_BUFFER);
                    return FALSE;
                }
                if (!m.empty())
                    std::memcpy(buffer, m.data(), m.size());
                if (bytesRead)
                    *bytesRead = static_cast<DWORD>(m.size());
                if (flags)
                    *flags = 0;
                // The reference m dies with this pop, so its size and bytes were taken before. The
                // refill precedes the wake so that writers see a free place only if the backlog
                // left one.
                q.messages.pop_front();
                q.Refill();
                q.WakeEnds();
                return TRUE;
            }
            // Tested only once the queue is empty: messages from writers that have gone are still
            // delivered.
            if (end->Broken()) {
                SetLastError(ERROR_PIPE_NOT_CONNECTED);
                return FALSE;
            }
        }
        // A time-out of 0 ends here, which makes the call a plain poll.
        if (Remaining(deadline) == 0) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        if (!WaitEnd(h, deadline))
            return FALSE;
    }
}

BOOL WriteMsgQueue(HANDLE h, const void* buffer, DWORD size, DWORD timeoutMs, DWORD)
{
    auto end = FindEnd(h);
    if (!end)
        return FALSE;
    if (end->read || (!buffer && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (size > end->queue->options.cbMaxMessage) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    const uint64_t deadline = DeadlineOf(timeoutMs);
    for (;;) {
        {
            CoreLockGuard lock;
            Queue& q = *end->queue;
            // This also fails when no reader has opened the queue yet; unlike the read side, there
            // is no waiting for the first one.
            if (q.readers == 0) {
                SetLastError(ERROR_PIPE_NOT_CONNECTED);
                return FALSE;
            }
            // A non-empty backlog blocks ordinary writes as well, so that they cannot overtake
            // kept messages.
            if (!q.Full() && q.backlog.empty()) {
                q.messages.emplace_back(bytes, bytes + size);
                q.WakeEnds();
                return TRUE;
            }
        }
        if (Remaining(deadline) == 0) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        if (!WaitEnd(h, deadline))
            return FALSE;
    }
}

BOOL GetMsgQueueInfo(HANDLE h, MSGQUEUEINFO* info)
{
    auto end = FindEnd(h);
    if (!end)
        return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CoreLockGuard lock;
    const Queue& q = *end->queue;
    info->dwFlags = q.options.dwFlags;
    info->dwMaxMessages = q.options.dwMaxMessages;
    info->cbMaxMessage = q.options.cbMaxMessage;
    // Messages in the backlog are not counted.
    info->dwCurrentMessages = static_cast<DWORD>(q.messages.size());
    info->dwMaxQueueMessages = q.options.dwMaxMessages;
    info->wNumReaders = static_cast<uint16_t>(q.readers);
    info->wNumWriters = static_cast<uint16_t>(q.writers);
    return TRUE;
}

BOOL CloseMsgQueue(HANDLE h)
{
    // Refuses handles to other kinds of object before CloseHandle could close them.
    if (!FindEnd(h))
        return FALSE;
    return CloseHandle(h);
}

namespace device_detail {

BOOL WriteMsgQueueOrKeep(HANDLE h, const void* buffer, DWORD size)
{
    auto end = FindEnd(h);
    if (!end)
        return FALSE;
    if (size > end->queue->options.cbMaxMessage) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    CoreLockGuard lock;
    Queue& q = *end->queue;
    if (q.readers == 0) {
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return FALSE;
    }
    // With a limit of 2, a third and fourth message both land in the backlog and keep their order.
    if (q.Full() || !q.backlog.empty())
        q.backlog.emplace_back(bytes, bytes + size);
    else
        q.messages.emplace_back(bytes, bytes + size);
    q.WakeEnds();
    return TRUE;
}

}  // namespace device_detail
