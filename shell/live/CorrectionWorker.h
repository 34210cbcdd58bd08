// Decodes the correction bytes on a thread of its own, so that a source
// sending faster than they can be decoded never holds up the window: the
// window's thread only hands each delivery over (a copy) and later applies
// the events found, a bounded number at a time. Bytes beyond what waits to be
// decoded, and events beyond what waits to be applied, are dropped and counted.
#pragma once

#include "platform/base/WinTypes.h"
#include "shell/live/CorrectionRoad.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class CCorrectionWorker {
public:
    // Bytes handed over and not yet decoded, at most (a caster sends about a
    // kilobyte a second).
    static constexpr size_t kMaxQueuedBytes = 64 * 1024;
    // Events waiting for the window's thread, at most; a run of complete
    // messages is one event, and the newest events are kept.
    static constexpr size_t kMaxEvents = 64;

    // table: copied. window, message: told, one message at a time, that events wait.
    CCorrectionWorker(const CLinkStatusTable& table, HWND window, UINT message);
    ~CCorrectionWorker();
    CCorrectionWorker(const CCorrectionWorker&) = delete;
    CCorrectionWorker& operator=(const CCorrectionWorker&) = delete;

    // A copy of one delivery, decoded as the source's connect mode says; false
    // (and nothing kept) when it would put more than kMaxQueuedBytes in the queue.
    bool Enqueue(const uint8_t* bytes, size_t count, int mode);
    // The events found since the last call, oldest first (the window's thread).
    std::vector<CorrectionEvent> Take();
    // Waits until everything handed over is decoded (at most kMaxQueuedBytes, or
    // the time-out); false on the time-out.
    bool WaitDecoded(DWORD timeoutMs);

    uint64_t DroppedBytes() const { return droppedBytes_; }
    uint64_t DroppedEvents() const { return droppedEvents_; }
    uint64_t DecodedBytes() const { return decodedBytes_; }
    // The most bytes that ever waited to be decoded.
    size_t MostQueuedBytes() const { return mostQueued_; }
    DWORD ThreadId() const { return threadId_; }

private:
    struct Delivery {
        std::vector<uint8_t> bytes;
        int mode = 0;
    };
    static DWORD Run(void* self);
    void Loop();
    void Keep(std::vector<CorrectionEvent>& found);

    HWND window_;
    UINT message_;
    CRtcm2Decoder rtcm_;
    CLinkStatusTable table_;
    CCorrectionDecoder decoder_{rtcm_, table_};

    std::mutex mutex_;
    std::deque<Delivery> queue_;
    size_t queued_ = 0;
    std::vector<CorrectionEvent> events_;
    bool told_ = false;  // a message is on its way to the window

    HANDLE work_ = 0, stop_ = 0, thread_ = 0;
    HANDLE idle_ = 0;  // manual reset: set while nothing waits to be decoded
    DWORD threadId_ = 0;
    std::atomic<uint64_t> droppedBytes_{0}, droppedEvents_{0}, decodedBytes_{0};
    std::atomic<size_t> mostQueued_{0};
};
