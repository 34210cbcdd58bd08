/*
 * Carries deliveries through a bounded queue to a decoding thread and holds the events found until
 * they are taken. Enqueue wakes Loop, Loop decodes and gives the result to Keep, and Keep posts
 * one message that stands until Take is called. The mutex guards the queue, its byte count, the
 * waiting events and the flag for that message; the decoder is used by Loop alone and needs no
 * lock.
 */
#include "shell/live/CorrectionWorker.h"

#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"

#include <algorithm>

CCorrectionWorker::CCorrectionWorker(const CLinkStatusTable& table, HWND window, UINT message)
    : window_(window), message_(message), table_(table)
{
    work_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Manual reset, so the stop stays visible to both places in Loop that look for it.
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    idle_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // Without all three events no thread starts: Enqueue then refuses and counts the bytes, and
    // WaitDecoded returns true at once.
    if (work_ && stop_ && idle_)
        thread_ = CreateThread(nullptr, 0, &CCorrectionWorker::Run, this, 0, &threadId_);
}

CCorrectionWorker::~CCorrectionWorker()
{
    // The thread must have ended before its handles and the members it uses go; deliveries still
    // queued are not decoded.
    if (thread_) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    for (HANDLE h : {work_, stop_, idle_})
        if (h)
            CloseHandle(h);
}

DWORD CCorrectionWorker::Run(void* self)
{
    static_cast<CCorrectionWorker*>(self)->Loop();
    return 0;
}

bool CCorrectionWorker::Enqueue(const uint8_t* bytes, size_t count, int mode)
{
    if (!bytes || count == 0)
        return true;
    if (!thread_) {
        droppedBytes_ += count;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // A delivery is taken whole or not at all: with 65,000 bytes counted, 500 more fit under
        // 65,536 but 600 are refused.
        if (queued_ + count > kMaxQueuedBytes) {
            droppedBytes_ += count;
            return false;
        }
        queue_.push_back(Delivery{std::vector<uint8_t>(bytes, bytes + count), mode});
        queued_ += count;
        // Reset under the same lock in which Loop sees an empty queue and sets it; otherwise a
        // late set could report idle with this delivery still waiting.
        ResetEvent(idle_);
        if (queued_ > mostQueued_)
            mostQueued_ = queued_;
    }
    SetEvent(work_);
    return true;
}

std::vector<CorrectionEvent> CCorrectionWorker::Take()
{
    std::lock_guard lock(mutex_);
    // Cleared in the same lock that empties the list, so events kept after this post a new
    // message.
    told_ = false;
    std::vector<CorrectionEvent> taken;
    taken.swap(events_);
    return taken;
}

bool CCorrectionWorker::WaitDecoded(DWORD timeoutMs)
{
    return !thread_ || WaitForSingleObject(idle_, timeoutMs) == WAIT_OBJECT_0;
}

void CCorrectionWorker::Keep(std::vector<CorrectionEvent>& found)
{
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        // Three plain messages, a base and one plain message become three events, with counts 3, 1
        // and 1. Merging only into the last event keeps the order.
        for (CorrectionEvent& e : found) {
            // A run of plain messages tells no more than its last one.
            if (e.kind == CorrectionEvent::Kind::Messages && !e.base && !events_.empty() &&
                events_.back().kind == CorrectionEvent::Kind::Messages && !events_.back().base) {
                ++events_.back().count;
                continue;
            }
            events_.push_back(std::move(e));
        }
        // With 70 events the oldest 6 go; a merged run counts as one dropped event.
        if (events_.size() > kMaxEvents) {
            // The newest say what the link is now.
            const size_t surplus = events_.size() - kMaxEvents;
            droppedEvents_ += surplus;
            events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(surplus));
        }
        if (!events_.empty() && !told_) {
            told_ = true;
            tell = true;
        }
    }
    if (tell && !PostMessageW(window_, message_, 0, 0)) {
        // The window is gone: nobody takes them.
        std::lock_guard lock(mutex_);
        told_ = false;
    }
}

void CCorrectionWorker::Loop()
{
    const HANDLE waits[2] = {stop_, work_};
    std::vector<CorrectionEvent> found;
    for (;;) {
        // With both events set the lower index wins, so a stop goes before waiting work.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return;
        // Several Enqueue calls may merge into one wake-up of the auto-reset event, so the queue
        // is drained before waiting again.
        for (;;) {
            Delivery d;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    break;
                d = std::move(queue_.front());
                queue_.pop_front();
            }
            found.clear();
            decoder_.Decode(d.bytes.data(), d.bytes.size(), d.mode, found);
            decodedBytes_ += d.bytes.size();
            {
                // Room for more only once these are decoded: the bound holds what waits and what is worked on.
                std::lock_guard lock(mutex_);
                queued_ -= d.bytes.size();
            }
            if (!found.empty())
                Keep(found);
            {
                // Comes after Keep, so whoever WaitDecoded releases finds the events of the last
                // delivery in Take.
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    SetEvent(idle_);
            }
            // Looked at between deliveries, so the destructor waits for one decode at most, not
            // for the whole queue.
            if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0)
                return;
        }
    }
}
