// Indicator LEDs over the common library's four LED calls: a pattern thread that
// steps the LED's pattern and a pulse thread that expires timed pulses, each LED
// with its own pair; one instance per LED name.
#include <OrvelVantrik/LED.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <list>
#include <mutex>
#include <stdexcept>

namespace OrvelVantrik::Indicators {

LED::LED() = default;
LED::LED(LED const&) {}
LED& LED::operator=(LED const&) { return *this; }
LED::~LED() = default;

namespace {

constexpr int kTableRoom = 8;

// The LED table, read once per process (a failed read is tried again).
struct Table {
    bool read = false;
    std::vector<LED_Descriptor> leds;
};

class LEDPrivate;

// One lock over the table and the instances in use.
struct Registry {
    std::recursive_mutex mutex;
    Table table;
    bool shut = false;  // the library has unloaded: no LED may be driven
    std::vector<LEDPrivate*> instances;
    std::vector<LEDPrivate*> disposed;  // kept: the application may still hold them
    void Shutdown();
};
Registry& TheRegistry()
{
    ovtsdk::EnsureDeviceHost();  // follows the device root as it may change
    return ovtsdk::LibraryState<Registry>();
}

// Under the registry lock.
const std::vector<LED_Descriptor>& EnumerateLocked(Table& t)
{
    // Checked ahead of the cached table, so no LED is handed out after unload even if the table
    // was read before.
    if (TheRegistry().shut)
        throw std::runtime_error("LED Driver not ready");
    if (!t.read) {
        ovtsdk::EnsureDeviceHost();
        LED_Descriptor table[kTableRoom] = {};
        uint32_t count = kTableRoom;
        if (LED_Enumerate(table, &count) != 0)
            throw std::runtime_error("LED Driver not ready");
        // count went in as the room and comes back as the number of LEDs, which is cut to what the
        // array holds. read is set last, so an exception before it leaves the next call to try
        // again.
        t.leds.assign(table, table + std::min<uint32_t>(count, kTableRoom));
        t.read = true;
    }
    return t.leds;
}

std::wstring NameOf(const LED_Descriptor& d) { return std::wstring(d.name, wcsnlen(d.name, std::size(d.name))); }

// A failed lookup gives an empty name; Valid refuses an empty colour, so it cannot be asked for.
std::wstring ColourName(uint32_t id)
{
    wchar_t buffer[64] = {};
    if (LED_GetColourName(id, buffer, 64) != 0)
        return L"";
    buffer[63] = 0;
    return buffer;
}

struct PulseEntry {
    uint32_t index;
    bool combine;
    uint64_t expiry;  // platform ms, never wraps
};

// One LED with its two threads. life_ serialises disposal, thread starts and new pulses;
// patternMutex_ guards pattern_; pulseMutex_ guards pulses_ and the writes that Output makes.
// Neither thread takes life_, which is why Stop can hold it while waiting for them to end.
class LEDPrivate final : public LED {
public:
    explicit LEDPrivate(const std::wstring& name)
    {
        const auto& leds = EnumerateLocked(TheRegistry().table);
        auto it = std::find_if(leds.begin(), leds.end(), [&](const LED_Descriptor& d) { return NameOf(d) == name; });
        if (it == leds.end())
            throw std::runtime_error("Invalid LED name");
        led_ = static_cast<uint32_t>(it - leds.begin());
        name_ = name;
        const struct {
            HANDLE* handle;
            bool mutex;
            const char* failure;
        } objects[] = {
            {&pulseMutex_, true, "Failed to create pulse mutex"},
            {&pulseChange_, false, "Failed to create pulseTargetTimeChangeEvent"},
            {&patternChange_, false, "Failed to create patternChangeEvent"},
            {&patternStarted_, false, "Failed to create patternThreadStarted"},
            {&pulseStarted_, false, "Failed to create pulseThreadStarted"},
        };
        // The events reset themselves when a wait takes them, and start unset. If one object
        // fails, those already made are closed before the throw, since the destructor does not run
        // after a throwing constructor.
        for (const auto& o : objects) {
            *o.handle = o.mutex ? CreateMutexW(nullptr, FALSE, nullptr) : CreateEventW(nullptr, FALSE, FALSE, nullptr);
            if (!*o.handle) {
                CloseObjects();
                throw std::runtime_error(o.failure);
            }
        }
        const LED_Descriptor& d = *it;
        for (uint32_t i = 0; i < std::min<uint32_t>(d.baseColourCount, 8); i++)
            base_.push_back(ColourName(d.baseColours[i]));
        for (uint32_t i = 0; i < std::min<uint32_t>(d.colourCount, 8); i++)
            colours_.push_back(ColourName(d.colours[i]));
        on_ = ColourName(d.onColour);
        off_ = ColourName(d.offColour);
        current_ = d.initialIndex;
        LED_Set(led_, 0);
    }

    const std::wstring& Name() const { return name_; }

    void Dispose() override
    {
        std::lock_guard lock(life_);
        CheckUsable();
        // Out of the registry first, so GetLEDInstanceName stops giving out this object. A second
        // Dispose ends at CheckUsable.
        Unregister();
        Stop();
    }

    // At library unload: ends what runs, as a disposal does. The instance stays,
    // since the application may still hold it; every later call says it is
    // disposed. Nothing may throw here.
    void StopAtUnload()
    {
        std::lock_guard lock(life_);
        if (!disposed_)
            Stop();
    }

    std::vector<std::wstring> GetColours() override
    {
        CheckUsable();
        return colours_;
    }
    std::vector<std::wstring> GetBaseColours() override
    {
        CheckUsable();
        return base_;
    }
    std::wstring GetOnColour() override
    {
        CheckUsable();
        return on_;
    }
    std::wstring GetOffColour() override
    {
        CheckUsable();
        return off_;
    }
    Pattern GetPattern() override
    {
        CheckUsable();
        std::lock_guard lock(patternMutex_);
        return pattern_;
    }

    void SetPattern(Pattern const& pattern) override
    {
        std::lock_guard lock(life_);
        CheckUsable();
        if (!Valid(pattern.colourA) || !Valid(pattern.colourB))
            throw std::runtime_error("Invalid colour.");
        {
            std::lock_guard p(patternMutex_);
            pattern_ = pattern;
        }
        // The pattern is stored before the thread is told. A zero wait that times out means the
        // thread is running and needs the event; otherwise a new thread copies pattern_ itself as
        // it starts.
        if (patternThread_ && WaitForSingleObject(patternThread_, 0) == WAIT_TIMEOUT) {
            SetEvent(patternChange_);
            return;
        }
        StartThread(&patternThread_, &LEDPrivate::PatternMain, patternStarted_, "Failed to create pattern thread.");
    }

    std::wstring GetColour() override
    {
        CheckUsable();
        // Copied once, since the pattern thread may change it between the range check and the
        // lookup. This is the pattern's colour; pulses do not show here.
        const uint32_t i = current_;
        return i < colours_.size() ? colours_[i] : std::wstring();
    }

    void SetColour(std::wstring const& colour) override
    {
        CheckUsable();
        if (!Valid(colour))
            throw std::runtime_error("Invalid colour.");
        // A steady colour is a pattern too: colourA for 100 ms, no colourB, no pause, then the
        // cycle starts over with the same colour. life_ is left to SetPattern, because a
        // std::mutex may not be locked twice by one thread.
        Pattern p;
        p.colourA = colour;
        p.timeA = 100;
        p.colourB = colour;
        p.timeB = 0;
        p.repeat = 1;
        p.pause = 0;
        SetPattern(p);
    }

    void Pulse(std::wstring const& colour, int ms, bool combine, bool extend) override
    {
        std::lock_guard lock(life_);
        CheckUsable();
        if (ms <= 0)
            return;
        if (!Valid(colour))
            throw std::runtime_error("Invalid pulse colour");
        if (!pulseThread_)
            StartThread(&pulseThread_, &LEDPrivate::PulseMain, pulseStarted_, "Failed to create pulse thread.");
        // Pulses shorter than 100 ms are lengthened to it: 30 gives 100, 250 stays 250.
        const uint64_t duration = static_cast<uint64_t>(std::max(ms, 100));
        const uint32_t index = Index(colour);
        const uint64_t now = PlatformClock::NowMs();
        TakePulseMutex();
        if (combine) {
            // Colour indexes are compared as bit sets: a request for 3 matches a pulse of 1, while
            // 0 matches nothing. With a match no second entry is added; without extend the request
            // leaves the list as it is.
            auto it = std::find_if(pulses_.begin(), pulses_.end(), [&](const PulseEntry& e) { return (e.index & index) != 0; });
            if (it != pulses_.end()) {
                if (extend) {
                    PulseEntry moved = *it;
                    moved.expiry = now + duration;
                    pulses_.erase(it);
                    InsertSortedLocked(moved);  // a later expiry goes behind the earlier ones
                    SetEvent(pulseChange_);
                }
                ReleaseMutex(pulseMutex_);
                return;
            }
        }
        InsertSortedLocked({index, combine, now + duration});
        ReleaseMutex(pulseMutex_);
        // An event set while the pulse thread is not waiting stays set, so a pulse added between
        // its look at the list and its wait is not missed.
        SetEvent(pulseChange_);
    }

private:
    ~LEDPrivate() override = default;

    void CheckUsable() const
    {
        if (disposed_)
            throw std::runtime_error("This LED may no longer be used (Dispose method called).");
    }

    bool Valid(const std::wstring& colour) const
    {
        if (colour.empty())
            return false;
        return colour == L"on" || colour == L"off" || std::find(colours_.begin(), colours_.end(), colour) != colours_.end();
    }

    // The position in colours_ is also the value written to the LED and the bit set used for
    // combining. "on" and "off" stand for on_ and off_; a name that is not found gives 0.
    uint32_t Index(const std::wstring& colour) const
    {
        const std::wstring& name = colour == L"on" ? on_ : colour == L"off" ? off_ : colour;
        auto it = std::find(colours_.begin(), colours_.end(), name);
        return it == colours_.end() ? 0 : static_cast<uint32_t>(it - colours_.begin());
    }

    void TakePulseMutex()
    {
        const DWORD r = WaitForSingleObject(pulseMutex_, INFINITE);
        // An abandoned mutex is still owned by the waiter, so it counts as taken; other results
        // throw, and the thread functions catch that.
        if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED)
            throw std::runtime_error("TakePulseMutex error.");
    }

    // Under the pulse mutex: before the first entry that expires later.
    void InsertSortedLocked(const PulseEntry& e)
    {
        // Keeps the earliest expiry in front, where PulseLoop looks. With 500 and 900 in the list,
        // 700 goes between them, and a second 900 goes behind the first.
        auto at = std::find_if(pulses_.begin(), pulses_.end(), [&](const PulseEntry& x) { return x.expiry > e.expiry; });
        pulses_.insert(at, e);
    }

    // The colour shown: the pattern's, replaced by the last replacing pulse, with
    // the combining pulses OR-ed in. Worked out and shown under the pulse mutex, so
    // the two threads cannot leave an older value on the LED.
    void Output()
    {
        TakePulseMutex();
        // With the pattern at 1, a replacing pulse of 2 and a combining one of 4, the result is 2
        // | 4, that is 6. Replacing pulses go first in a loop of their own; otherwise a later one
        // would wipe out bits already OR-ed in. The list is sorted by expiry, so the replacing
        // pulse that ends last wins.
        uint32_t value = current_;
        for (const PulseEntry& e : pulses_)
            if (!e.combine)
                value = e.index;
        for (const PulseEntry& e : pulses_)
            if (e.combine)
                value |= e.index;
        LED_Set(led_, value);
        ReleaseMutex(pulseMutex_);
    }

    // Under life_.
    void StartThread(HANDLE* thread, DWORD (*main)(void*), HANDLE started, const char* failure)
    {
        if (*thread) {  // one that ended (it ends only when disposed)
            CloseHandle(*thread);
            *thread = 0;
        }
        *thread = CreateThread(nullptr, 0, main, this, 0, nullptr);
        if (!*thread)
            throw std::runtime_error(failure);
        // Returns once the thread has set its event; PatternLoop has copied pattern_ by then, so a
        // SetPattern that follows is seen as a change.
        WaitForSingleObject(started, INFINITE);
    }

    // Under life_: ends both threads before their objects go.
    void Stop()
    {
        // Set before the events: a thread woken first could find it still false and go back to
        // sleep.
        disposed_ = true;
        if (patternThread_) {
            SetEvent(patternChange_);
            WaitForSingleObject(patternThread_, INFINITE);
            CloseHandle(patternThread_);
            patternThread_ = 0;
        }
        if (pulseThread_) {
            SetEvent(pulseChange_);
            WaitForSingleObject(pulseThread_, INFINITE);
            CloseHandle(pulseThread_);
            pulseThread_ = 0;
        }
        CloseObjects();
        LED_Dispose();
    }

    void CloseObjects()
    {
        for (HANDLE* h : {&pulseMutex_, &pulseChange_, &patternChange_, &patternStarted_, &pulseStarted_})
            if (*h) {
                CloseHandle(*h);
                *h = 0;
            }
    }

    void Unregister();

    static DWORD PatternMain(void* self)
    {
        try {
            static_cast<LEDPrivate*>(self)->PatternLoop();
        } catch (...) {
            // The mutex is gone only when the LED is being disposed.
        }
        return 0;
    }

    static DWORD PulseMain(void* self)
    {
        try {
            static_cast<LEDPrivate*>(self)->PulseLoop();
        } catch (...) {
        }
        return 0;
    }

    void PatternLoop()
    {
        Pattern p;
        {
            std::lock_guard lock(patternMutex_);
            p = pattern_;
        }
        SetEvent(patternStarted_);
        enum class Woke { TimedOut, Changed, Disposed };
        auto wait = [&](DWORD ms) {
            const DWORD r = WaitForSingleObject(patternChange_, ms);
            // Asked before the wait's result, because Stop sets the same event as SetPattern.
            if (disposed_)
                return Woke::Disposed;
            return r == WAIT_OBJECT_0 ? Woke::Changed : Woke::TimedOut;
        };
        while (!disposed_) {
            Woke woke = Woke::TimedOut;
            bool waited = false;  // a cycle with no wait at all would spin
            // Repetitions without a colour time do nothing, however many are asked for.
            const uint32_t repeat = p.timeA != 0 || p.timeB != 0 ? p.repeat : 0;
            // With repeat 2, timeA 200, timeB 300 and pause 1000 a cycle is A, B, A, B and the
            // pause, 2000 ms in all. A change or disposal ends it at the current wait.
            for (uint32_t i = 0; i < repeat && woke == Woke::TimedOut; i++) {
                if (p.timeA != 0) {
                    current_ = Index(p.colourA);
                    Output();
                    woke = wait(p.timeA);
                    waited = true;
                }
                if (woke == Woke::TimedOut && p.timeB != 0) {
                    current_ = Index(p.colourB);
                    Output();
                    woke = wait(p.timeB);
                    waited = true;
                }
            }
            if (woke == Woke::TimedOut) {
                woke = wait(p.pause);
                waited = waited || p.pause != 0;
            }
            // No colour time and no pause, or a repeat of 0 with no pause: the thread sleeps until
            // the next change and the LED keeps its colour.
            if (woke == Woke::TimedOut && !waited)
                woke = wait(INFINITE);
            if (woke == Woke::Disposed)
                return;
            if (woke == Woke::Changed) {
                std::lock_guard lock(patternMutex_);
                p = pattern_;
            }
        }
    }

    void PulseLoop()
    {
        SetEvent(pulseStarted_);
        while (!disposed_) {
            // Each round starts with a fresh output, which is how both a new pulse and the removal
            // of an expired one reach the LED.
            Output();
            TakePulseMutex();
            if (pulses_.empty()) {
                ReleaseMutex(pulseMutex_);
                WaitForSingleObject(pulseChange_, INFINITE);
                continue;
            }
            const uint64_t now = PlatformClock::NowMs();
            const uint64_t expiry = pulses_.front().expiry;
            // One expired entry goes per round. Past this check expiry is above now, so the
            // subtraction below cannot wrap.
            if (expiry <= now) {
                pulses_.pop_front();
                ReleaseMutex(pulseMutex_);
                continue;
            }
            ReleaseMutex(pulseMutex_);
            // Time-out or a new target: either way the list is looked at again,
            // and what has expired by then goes.
            WaitForSingleObject(pulseChange_, static_cast<DWORD>(std::min<uint64_t>(expiry - now, INFINITE - 1)));
        }
    }

    uint32_t led_ = 0;
    std::wstring name_;
    std::vector<std::wstring> colours_;
    std::vector<std::wstring> base_;
    std::wstring on_;
    std::wstring off_;
    std::mutex patternMutex_;
    Pattern pattern_;
    // Index of the pattern's colour: written by the pattern thread, read by the pulse thread and
    // GetColour without a common lock, hence atomic.
    std::atomic<uint32_t> current_{0};
    std::mutex life_;  // thread starts and the end, against each other
    HANDLE patternThread_ = 0;
    HANDLE patternStarted_ = 0;
    HANDLE pulseThread_ = 0;
    HANDLE pulseStarted_ = 0;
    std::list<PulseEntry> pulses_;
    HANDLE pulseMutex_ = 0;
    HANDLE pulseChange_ = 0;
    HANDLE patternChange_ = 0;
    std::atomic<bool> disposed_{false};
};

void LEDPrivate::Unregister()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.instances.erase(std::remove(r.instances.begin(), r.instances.end(), this), r.instances.end());
    // The object is not deleted, so a call through an old pointer still reaches CheckUsable.
    r.disposed.push_back(this);
}

// The instances stop with the library.
void Registry::Shutdown()
{
    std::lock_guard lock(mutex);
    // From here EnumerateLocked throws, so no new instance is made. StopAtUnload does not call
    // Unregister, so the list does not change under the loop.
    shut = true;
    for (LEDPrivate* led : instances)
        led->StopAtUnload();
}

const std::vector<LED_Descriptor>& RequireLeds(Registry& r)
{
    const auto& leds = EnumerateLocked(r.table);
    if (leds.empty())
        throw std::runtime_error("This device has no LED");
    return leds;
}

}  // namespace

std::vector<std::wstring> LED::EnumerateLEDs()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::wstring> names;
    for (const auto& d : EnumerateLocked(r.table))
        names.push_back(NameOf(d));
    return names;
}

LED* LED::GetLEDInstanceName(std::wstring const& name)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const auto& leds = RequireLeds(r);
    if (std::none_of(leds.begin(), leds.end(), [&](const LED_Descriptor& d) { return NameOf(d) == name; }))
        throw std::runtime_error("Invalid LED name.");
    // One name gives one object while it is in use; after a Dispose the next call makes a new one.
    for (LEDPrivate* led : r.instances)
        if (led->Name() == name)
            return led;
    auto* led = new LEDPrivate(name);
    r.instances.push_back(led);
    return led;
}

LED* LED::GetLEDInstance()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const auto& leds = RequireLeds(r);
    // With none in use, an instance is made for each LED in table order. Otherwise the front is
    // the oldest one still in use, which need not be the table's first LED.
    if (r.instances.empty())
        for (const auto& d : leds)
            r.instances.push_back(new LEDPrivate(NameOf(d)));
    return r.instances.front();
}

}  // namespace OrvelVantrik::Indicators
