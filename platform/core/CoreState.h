// Internal state shared by the core's modules: the one lock, per-thread queues and
// the blocking primitive every wait is built on. Not for use outside platform/core.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Messages.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <vector>

class Window;

namespace core_detail {

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// One lock guards every kernel object, queue, timer and the handle table. Handlers
// and user callbacks never run while it is held.
std::mutex& CoreMutex();
using CoreLock = std::unique_lock<std::mutex>;

struct ThreadState;

struct SentMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    enum class Stage { Queued, Running, Done } stage = Stage::Queued;
    ThreadState* sender = nullptr;
    bool ran = false;
};

struct TimerEntry {
    HWND hwnd = 0;
    uintptr_t id = 0;
    uint32_t period = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    bool input = false;  // reads the person's input: due, it goes before posted messages
};

// Sockets of a thread take part in its waits through this interface (see AsyncSocket.cpp).
class SocketPump {
public:
    virtual ~SocketPump() = default;
    // Under the lock: the descriptors to watch now.
    virtual void Collect(std::vector<pollfd>& fds) = 0;
    // Under the lock: readiness found by poll; posts notifications to the thread's queue.
    virtual void Ready(const pollfd* fds, size_t count) = 0;
    virtual bool Empty() const = 0;
};

struct ThreadState {
    DWORD id = 0;
    int wakeFd = -1;
    bool alive = true;

    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    // Readiness of the thread's sockets, taken after paint and timer messages: a
    // socket that stays readable must not keep them from their turn.
    std::deque<MSG> socketNotices;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<TimerEntry> timers;
    std::vector<HWND> needPaint;
    size_t windowCount = 0;
    HWND focus = 0;
    HWND capture = 0;
    int inSend = 0;  // depth of handlers running for other threads' sends
    std::unique_ptr<SocketPump> sockets;

    // Blocking bookkeeping, used by wake-ups and by the manual clock's settling.
    bool inWait = false;
    bool wakeSignalled = false;
    bool idle = false;              // blocked in a platform wait with nothing to do
    bool externalWait = false;      // blocked outside the platform (ExternalWaitScope)
    std::vector<pollfd> outsideFds; // what such a wait polls, when the scope named it
    bool givenUp = false;           // kept the manual clock past its limit; cleared when it waits
    std::atomic<int> hostTid{0};    // the host's id of the thread, for diagnostics
    uint64_t waitDeadline = kNoDeadline;

    ThreadState();
    ~ThreadState();
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
};

// The calling thread's state, created on first use.
ThreadState& Current();
std::shared_ptr<ThreadState> NewThreadState();
// Makes a state made in advance (CreateThread) the calling thread's own.
void AdoptCurrent(std::shared_ptr<ThreadState> ts);
// Threads inside AdvanceClock waiting for the others to settle (under the lock).
extern std::vector<ThreadState*> g_settlers;
void WakeSettlers(ThreadState& except);
// Null when the thread never used the core.
ThreadState* CurrentIfAny();
std::shared_ptr<ThreadState> FindThread(DWORD id);          // under the lock
std::vector<std::shared_ptr<ThreadState>>& AllThreads();     // under the lock

// Under the lock: make t leave its current wait so it re-examines its state.
void Wake(ThreadState& t);

// Under the lock (held on entry and on return): block until woken, until the platform
// clock reaches 'deadline', or, when 'realTimeoutMs' >= 0, that much real time passed.
// Ready sockets of the thread are turned into posted notifications.
void Block(CoreLock& lock, ThreadState& t, uint64_t deadline, int realTimeoutMs = -1);
// Under the lock: poll the thread's sockets without waiting.
void PollSocketsNow(ThreadState& t);

// Under the lock: run one sent message queued for t, if any. Drops and retakes the lock.
bool ServiceOneSent(CoreLock& lock, ThreadState& t);

// Under the lock: whether retrieval on t would find work now (sent, posted, quit, paint, due timer).
bool HasWork(const ThreadState& t, uint64_t now);
// Under the lock: the earliest timer due on t, or kNoDeadline.
uint64_t NextTimerDue(const ThreadState& t);

// The manual clock's driver: the thread that last advanced it (or switched to it).
// When the driver itself sleeps or waits with a time-out, nobody else would move
// the clock, so its wait moves the clock step by step instead of blocking.
enum class SelfWork { All, SentOnly, None };
bool IsClockDriver(const ThreadState& t);
// Such a wait calls DriverStep (without the lock) each time its condition is
// still unmet: the step lets the others settle, and only when nothing ran since
// the caller looked does it move to the next deadline of any thread (at most
// 'deadline') and let everyone settle again. False when it did not move the clock.
// 'ready' is the caller's condition, checked under the lock just before the move.
bool DriverStep(ThreadState& me, uint64_t deadline, SelfWork work, const std::function<bool()>& ready);

// Defined by the socket layer: runs a socket notification taken from the queue.
LRESULT DispatchSocketNotice(WPARAM socketId, LPARAM event);

// Called when a thread is about to end: fails sends queued for it, drops its timers,
// abandons its mutexes and unregisters its windows.
void EndThread(ThreadState& t);

// Hooks the other modules register for thread end (under the lock).
void OnThreadEndAbandonMutexes(DWORD threadId);
void OnThreadEndDropWindows(ThreadState& t);

} // namespace core_detail

namespace PlatformClock {
// Manual mode: moves the platform clock to 'now' (never backwards).
void AdvanceManualNowTo(uint64_t now);
}
