// The simulated cellular modem ("wwan" group): SIM and PIN, registration with a
// provider, packet service, signal, provisioned contexts and an SMS store
// ("Sms.<index>"). Indications are found by comparing the state with what was
// last told: changes made in this process are told at once, others within half
// a second.
#include "OvtSdkSimulator.h"
#include "State.h"
#include "WirelessRecords.h"

#include "platform/base/Text.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The name of the state group. Readings and changes in this code go through it, so a value set
// here is seen by the next load.
constexpr const char* kGroup = "wwan";
constexpr uint32_t kStoreSize = 30;  // what one read can return
// GetSmsCaps reports this limit and ReceiveSms enforces it, counted in wchar_t units. SendSms is
// bounded by the size of its text field instead.
constexpr uint32_t kMaxText = 160;

// Wide text of an application's field: nullopt when it fills the field without a zero.
template <size_t N>
std::optional<std::wstring> FieldText(const wchar_t (&field)[N])
{
    // wcsnlen returns N when it meets no zero, so the longest text accepted is N - 1 characters
    // and the read stays inside the field.
    const size_t n = wcsnlen(field, N);
    if (n == N)
        return std::nullopt;
    return std::wstring(field, n);
}
// Cuts the text to N - 1 characters and fills the rest with zeros: with N = 8, a text of ten
// characters keeps seven. The fill matters beyond termination, because Differs compares whole
// structures byte by byte and leftovers after the text would count as a change.
template <size_t N>
void ToField(const std::wstring& text, wchar_t (&field)[N])
{
    const size_t n = std::min(text.size(), N - 1);
    std::wmemcpy(field, text.data(), n);
    std::wmemset(field + n, 0, N - n);
}

// Accepts an optional leading plus and then digits alone. At least three digits must follow the
// plus, and the whole text, plus included, may have 40 characters: "+49" is refused because 3 - 1
// = 2, while "+491" passes. An empty text fails the same length test.
bool ValidNumber(const std::wstring& n)
{
    const size_t start = !n.empty() && n[0] == L'+' ? 1 : 0;
    if (n.size() - start < 3 || n.size() > 40)
        return false;
    return std::all_of(n.begin() + static_cast<long>(start), n.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// State of this process only, as opposed to the stored values of the group. The mutex guards the
// plain fields; threadPid is atomic because StopThread reads it before it takes the mutex.
struct Modem {
    std::mutex mutex;
    std::condition_variable wake;
    bool initialized = false;
    // Kept in memory and not in the stored group, so each process has its own unlock. Shutdown
    // clears it.
    bool pinUnlocked = false;  // the SIM's PIN was entered since power-on
    bool indications = false;
    bool stop = false;
    std::thread thread;
    std::thread::id threadId;
    std::atomic<pid_t> threadPid{0};  // the process the thread was started in
    WWANImpl::IndicationsListener* listener = nullptr;
    // True while a call into the listener runs without the mutex. SetIndicationsListener waits on
    // "delivered" until it is false again.
    bool delivering = false;
    std::condition_variable delivered;
    // Counts the calls of Wake. The indication thread compares it with the count it last saw, so a
    // wake that arrives while it is busy is not lost.
    uint64_t generation = 0;
};
Modem& M()
{
    // Allocated once and never deleted, so it is still usable when stopAtUnload runs, whatever the
    // order of static destruction. It also means the std::thread member is never destroyed while
    // joinable, which would end the process.
    static auto* m = new Modem;  // the thread is stopped by Shutdown or at unload below
    return *m;
}

simstate::Values Load() { return simstate::LoadGroup(kGroup); }
long long Int(const simstate::Values& v, const char* name, long long fallback) { return simstate::GetInt(v, name, fallback); }
// Saves one value without waking the indication thread. A caller that changes something held in
// Snapshot calls Wake afterwards.
bool Store(const std::string& name, const std::wstring& value) { return OvtSim::SetValue(kGroup, name, value); }

// Call this after the new state has been saved: the thread loads the state as soon as it wakes,
// and an earlier call could let it compare the old values.
void Wake()
{
    std::lock_guard lock(M().mutex);
    M().generation++;
    M().wake.notify_all();
}

// Takes the modem mutex, which is not recursive, so it must not be called with that mutex held.
// The same goes for Usable, ReadyOf, PinOf, RegistrationOf, PacketOf and Take, which reach it.
bool PinLocked(const simstate::Values& v)
{
    std::lock_guard lock(M().mutex);
    return Int(v, "PinEnabled", 0) != 0 && !M().pinUnlocked;
}

// Ready, or the status that stops a request.
WwanRequestStatus Usable(const simstate::Values& v, WWanRequestParameters* p, bool needSim = true)
{
    // Cleared first, so a request only has to set resultCode where it fails for a specific reason.
    if (p)
        p->resultCode = WwanResultOk;
    {
        // The lock ends with this block because PinLocked below takes the same mutex.
        std::lock_guard lock(M().mutex);
        if (!M().initialized)
            return WwanRequestNotInitialized;
    }
    if (Int(v, "Radio", 1) == 0)
        return WwanRequestRadioOff;
    // With needSim false a request gets through without a SIM or with a locked one. SetPin depends
    // on that, since it is the way to unlock.
    if (needSim && Int(v, "SimInserted", 1) == 0) {
        if (p)
            p->resultCode = WwanResultSimNotInserted;
        return WwanRequestFailure;
    }
    if (needSim && PinLocked(v))
        return WwanRequestSimLocked;
    return WwanRequestSuccess;
}

std::wstring HomeId(const simstate::Values& v) { return simstate::Get(v, "HomeProvider", L"26201"); }

// Lists the home provider first and then the "Provider.<id>" entries, 16 at the most. In state, 4
// is set on each entry, 1 marks the home provider and 2 a forbidden one: home gives 5, a forbidden
// provider 6.
std::vector<_WWAN_PROVIDER> Providers(const simstate::Values& v)
{
    std::vector<_WWAN_PROVIDER> out;
    _WWAN_PROVIDER home{};
    ToField(HomeId(v), home.providerId);
    ToField(simstate::Get(v, "HomeProviderName", L"Orvel Mobile"), home.providerName);
    home.state = 1 | 4;
    home.rssi = static_cast<int32_t>(Int(v, "Rssi", 20));
    out.push_back(home);
    // Others in range: "Provider.<id>=<name>,<forbidden 0/1>".
    for (const auto& [key, value] : v) {
        // The dot is part of the prefix: the key "Provider" without it holds the chosen provider
        // and must not be taken for an entry.
        if (key.rfind("Provider.", 0) != 0 || out.size() >= 16)
            continue;
        const std::wstring id = Utf8ToWide(key.substr(9));
        // The last comma is the separator, so a name may contain commas itself: "North, West,1"
        // gives the name "North, West" and the forbidden flag.
        const size_t comma = value.rfind(L',');
        if (id.empty() || id.size() > 7 || comma == std::wstring::npos)
            continue;
        _WWAN_PROVIDER p{};
        ToField(id, p.providerId);
        ToField(value.substr(0, comma), p.providerName);
        p.state = 4 | (value.substr(comma + 1) == L"1" ? 2u : 0u);
        p.rssi = home.rssi;
        out.push_back(p);
    }
    return out;
}

// Collects the readable messages by number. The map orders them numerically, whereas the text keys
// would put "Sms.10" before "Sms.2". An entry that does not parse is left out, so FreeIndex treats
// its index as free.
std::map<uint32_t, simwireless::StoredSms> Messages(const simstate::Values& v)
{
    std::map<uint32_t, simwireless::StoredSms> out;
    for (const auto& [key, value] : v) {
        if (key.rfind("Sms.", 0) != 0)
            continue;
        char* end = nullptr;
        const unsigned long index = std::strtoul(key.c_str() + 4, &end, 10);
        // A non-digit after the number, as in "Sms.3x", leaves end on a non-zero character. "Sms."
        // alone gives 0 and is dropped by the range test.
        if (*end || index < 1 || index > kStoreSize)
            continue;
        if (auto s = simwireless::ParseSms(WideToUtf8(value)))
            out[static_cast<uint32_t>(index)] = *s;
    }
    return out;
}

// The lowest free index of the store, or 0 when it is full.
uint32_t FreeIndex(const std::map<uint32_t, simwireless::StoredSms>& messages)
{
    // Gaps are filled first: with 1, 2 and 4 in use the result is 3. An index can therefore belong
    // to a new message after a deletion.
    for (uint32_t index = 1; index <= kStoreSize; index++)
        if (!messages.count(index))
            return index;
    return 0;
}

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void FillMessage(uint32_t index, const simwireless::StoredSms& s, SMS_MESSAGE& m)
{
    m.index = index;
    m.status = static_cast<uint32_t>(s.status);
    m.time = s.time;
    ToField(Utf8ToWide(s.number), m.number);
    ToField(Utf8ToWide(s.text), m.text);  // cut to the field, whatever the file holds
}

// What the indications compare.
struct Snapshot {
    _WWAN_READY_STATE ready{};
    _WWAN_PIN_STATE pin{};
    _WWAN_REGISTRATION reg{};
    _WWAN_PACKET_SERVICE packet{};
    _WWAN_SIGNAL_STATE signal{};
    std::vector<uint32_t> unread;
};

_WWAN_READY_STATE ReadyOf(const simstate::Values& v)
{
    _WWAN_READY_STATE r{};
    // The first matching condition wins: radio off gives 0, no SIM gives 2, a locked PIN gives 5,
    // otherwise 1. A missing SIM thus hides the PIN state.
    r.readyState = Int(v, "Radio", 1) == 0 ? 0 : Int(v, "SimInserted", 1) == 0 ? 2 : PinLocked(v) ? 5 : 1;
    return r;
}
_WWAN_PIN_STATE PinOf(const simstate::Values& v)
{
    _WWAN_PIN_STATE p{};
    const long long attempts = Int(v, "PinAttempts", 3);
    p.attemptsRemaining = static_cast<uint32_t>(std::clamp(attempts, 0LL, 10LL));
    if (PinLocked(v)) {
        // No attempts left gives type 2, the same condition under which SetPin answers
        // WwanResultPukRequired. When the SIM is not locked, type and state both stay 0.
        p.pinType = attempts > 0 ? 1 : 2;
        p.pinState = 1;
    }
    return p;
}
// Derives the registration from the stored values. Without radio or SIM, or with the PIN locked,
// the state is reported as 1, but the stored value is left alone, so the former registration shows
// again once the obstacle is gone.
_WWAN_REGISTRATION RegistrationOf(const simstate::Values& v)
{
    _WWAN_REGISTRATION r{};
    r.registerState = static_cast<uint32_t>(std::clamp(Int(v, "RegisterState", 3), 0LL, 5LL));
    r.registerMode = Int(v, "RegisterMode", 0) == 1 ? 1 : 0;
    if (Int(v, "Radio", 1) == 0 || Int(v, "SimInserted", 1) == 0 || PinLocked(v))
        r.registerState = 1;
    // SetRegisterState stores 3 for the home provider and 4 for another one. Only these two count
    // as registered, and in other states the provider fields stay empty.
    if (r.registerState == 3 || r.registerState == 4) {
        const std::wstring id = simstate::Get(v, "Provider", HomeId(v));
        ToField(id, r.providerId);
        for (const auto& p : Providers(v))
            if (FieldText(p.providerId) == id)
                std::wmemcpy(r.providerName, p.providerName, 32);
    }
    return r;
}
_WWAN_PACKET_SERVICE PacketOf(const simstate::Values& v)
{
    _WWAN_PACKET_SERVICE p{};
    const auto reg = RegistrationOf(v);
    const bool registered = reg.registerState == 3 || reg.registerState == 4;
    // Without registration the stored packet state is ignored and 4 is reported, so losing the
    // network also ends a connected state of 2.
    p.packetState = registered ? static_cast<uint32_t>(std::clamp(Int(v, "PacketState", 2), 0LL, 4LL)) : 4;
    p.availableDataClass = static_cast<uint32_t>(Int(v, "DataClasses", 0x0F));
    // A current data class exists only in packet state 2; otherwise it is 0 even if one is stored.
    p.currentDataClass = p.packetState == 2 ? static_cast<uint32_t>(Int(v, "DataClass", 0x08)) : 0;
    return p;
}
_WWAN_SIGNAL_STATE SignalOf(const simstate::Values& v)
{
    _WWAN_SIGNAL_STATE s{};
    // With the radio off 99 is reported in place of the stored strength.
    s.rssi = Int(v, "Radio", 1) == 0 ? 99 : static_cast<int32_t>(std::clamp(Int(v, "Rssi", 20), 0LL, 99LL));
    s.errorRate = static_cast<int32_t>(std::clamp(Int(v, "ErrorRate", 0), 0LL, 99LL));
    s.rssiInterval = static_cast<uint32_t>(std::clamp(Int(v, "RssiInterval", 5), 0LL, 3600LL));
    s.rssiThreshold = static_cast<uint32_t>(std::clamp(Int(v, "RssiThreshold", 1), 0LL, 31LL));
    return s;
}

// Loads once and derives all parts from it. Must be called without the modem mutex, which
// PinLocked takes.
Snapshot Take()
{
    const auto v = Load();
    Snapshot s;
    s.ready = ReadyOf(v);
    s.pin = PinOf(v);
    s.reg = RegistrationOf(v);
    s.packet = PacketOf(v);
    s.signal = SignalOf(v);
    for (const auto& [index, m] : Messages(v))
        if (m.status == 0)
            s.unread.push_back(index);
    return s;
}

template <class T>
bool Differs(const T& a, const T& b)
{
    // A byte comparison, so T must be a plain structure whose unused bytes have been set the same
    // way on both sides, as the zeroed structures and ToField do.
    return std::memcmp(&a, &b, sizeof a) != 0;
}

// One call into the listener, if indications are on; SetIndicationsListener waits for it.
template <class F>
void Tell(F&& call, bool closing = false)
{
    WWANImpl::IndicationsListener* l = nullptr;
    {
        std::lock_guard lock(M().mutex);
        // Once stop is set, ordinary indications are dropped and only the closing one gets
        // through.
        if (!M().indications || !M().listener || (M().stop && !closing))
            return;
        // The pointer is copied and the flag set under one lock, but the call runs without it. A
        // listener may therefore call back into the modem, for example SetIndicationsState,
        // without blocking on itself.
        l = M().listener;
        M().delivering = true;
    }
    try {
        call(*l);
    } catch (...) {
        // an indication is never the reason the modem stops
    }
    // Reached even after an exception from the listener. If the flag stayed set,
    // SetIndicationsListener would wait for ever on another thread.
    std::lock_guard lock(M().mutex);
    M().delivering = false;
    M().delivered.notify_all();
}

// last: the state when the modem started; anything changed since is told.
void IndicationThread(Snapshot last)
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(M().mutex);
            // The condition is tested before sleeping, so a Wake during the previous pass starts
            // the next one at once. A timeout also leads to a pass, which is how changes by other
            // processes are noticed.
            M().wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return M().stop || M().generation != seen; });
            if (M().stop)
                break;
            // Noted before the state is loaded. A change saved after the load raises the count
            // past this value and causes another pass.
            seen = M().generation;
        }
        // Taken after the lock is released, since Take needs the modem mutex itself.
        const Snapshot now = Take();
        if (Differs(now.ready, last.ready))
            Tell([&](auto& l) { l.OnReadyState(now.ready); });
        if (Differs(now.pin, last.pin))
            Tell([&](auto& l) { l.OnPinState(now.pin); });
        if (Differs(now.reg, last.reg))
            Tell([&](auto& l) { l.OnRegisterState(now.reg); });
        if (Differs(now.packet, last.packet)) {
            Tell([&](auto& l) { l.OnPacketService(now.packet); });
            // The line is up in packet state 2 alone. Going from 2 to 3 tells the packet service
            // and then line down; going from 0 to 1 tells only the packet service.
            if ((now.packet.packetState == 2) != (last.packet.packetState == 2))
                Tell([&](auto& l) { now.packet.packetState == 2 ? l.OnStatusWanLineUp() : l.OnStatusWanLineDown(); });
        }
        // Interval and threshold are left out on purpose of the comparison: setting them through
        // SetSignalSuggestion is not a change of signal.
        if (now.signal.rssi != last.signal.rssi || now.signal.errorRate != last.signal.errorRate)
            Tell([&](auto& l) { l.OnSignalState(now.signal); });
        // Only indexes that were not unread in the last snapshot are told. Messages already unread
        // when the modem started are in the first one and stay silent, and sent messages have
        // status 3 and never enter the list.
        for (uint32_t index : now.unread)
            if (std::find(last.unread.begin(), last.unread.end(), index) == last.unread.end()) {
                // Flag 0 with an index names a single message, in the form DeleteSms expects.
                const SMS_LOCATION where{0, index};
                Tell([&](auto& l) { l.OnNewSmsMessage(where); });
            }
        last = now;
    }
    // The last call the thread makes. Shutdown from another thread joins it and so returns after
    // the listener has had this call.
    Tell([](auto& l) { l.OnStatusClosingIndicated(); }, true);
}

void StopThread()
{
    // A child forked from a process whose thread ran has no such thread.
    const pid_t started = M().threadPid.load();
    // Joining a thread that does not exist in this process could block for ever, and the mutex may
    // have been copied in a locked state. A pid of 0 means no thread was ever started, and the
    // rest then finds nothing to join.
    if (started != 0 && started != getpid())
        return;
    std::thread t;
    {
        std::lock_guard lock(M().mutex);
        M().stop = true;
        M().wake.notify_all();
        // Moved out under the lock and joined after it, because the thread needs the mutex to see
        // stop and to finish. A second call finds an empty thread object and does nothing.
        t = std::move(M().thread);
    }
    if (t.joinable()) {
        // Happens when a listener calls Shutdown from within an indication. A thread cannot join
        // itself, so it is detached and leaves its loop after the listener returns.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

// Stops the thread if the program ends or the library is unloaded without Shutdown; otherwise the
// thread could go on running code that is no longer there.
struct StopAtUnload {
    ~StopAtUnload() { StopThread(); }
} stopAtUnload;

}  // namespace

namespace WWANImpl {

IndicationsListener::~IndicationsListener() = default;
// The empty defaults let a listener override only the indications it wants.
void IndicationsListener::OnNewSmsMessage(SMS_LOCATION const&) {}
void IndicationsListener::OnPacketService(_WWAN_PACKET_SERVICE const&) {}
void IndicationsListener::OnPinState(_WWAN_PIN_STATE const&) {}
void IndicationsListener::OnReadyState(_WWAN_READY_STATE const&) {}
void IndicationsListener::OnRegisterState(_WWAN_REGISTRATION const&) {}
void IndicationsListener::OnSignalState(_WWAN_SIGNAL_STATE const&) {}
void IndicationsListener::OnStatusClosingIndicated() {}
void IndicationsListener::OnStatusWanLineDown() {}
void IndicationsListener::OnStatusWanLineUp() {}

// Starts the indication thread once; a further call while initialized succeeds and changes
// nothing.
WwanRequestStatus WirelessWANImpl::Initialize()
{
    if (Int(Load(), "Present", 1) == 0)
        return WwanRequestFailure;
    // Taken before the lock, which Take needs itself, and before the thread exists, so a change
    // during start-up is found in the first pass.
    Snapshot start = Take();
    std::lock_guard lock(M().mutex);
    if (M().initialized)
        return WwanRequestSuccess;
    M().initialized = true;
    M().stop = false;
    M().threadPid = getpid();
    M().thread = std::thread([start = std::move(start)] {
        {
            // Initialize still holds the mutex while it creates the thread, so this waits until
            // Initialize has finished. SetIndicationsListener uses the id to recognise calls made
            // from within an indication.
            std::lock_guard l(M().mutex);
            M().threadId = std::this_thread::get_id();
        }
        IndicationThread(start);
    });
    return WwanRequestSuccess;
}

// May be called from a listener, see StopThread. The listener and the indications setting are
// kept, so they apply again after the next Initialize.
WwanRequestStatus WirelessWANImpl::Shutdown()
{
    {
        std::lock_guard lock(M().mutex);
        if (!M().initialized)
            return WwanRequestNotInitialized;
        // Cleared before the thread is stopped, so requests are refused from here on. With the PIN
        // enabled it has to be entered again after the next Initialize.
        M().initialized = false;
        M().pinUnlocked = false;
    }
    StopThread();
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::GetCurrentAccessFlags(unsigned long& flags)
{
    const auto v = Load();
    if (auto s = Usable(v, nullptr, false))
        return s;
    flags = static_cast<unsigned long>(Int(v, "AccessFlags", 3));
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::SetCurrentAccessFlags(unsigned long flags)
{
    if (auto s = Usable(Load(), nullptr, false))
        return s;
    if (flags > 3)
        return WwanRequestInvalidParameter;
    // No Wake is needed here, because the access flags are not part of Snapshot.
    return Store("AccessFlags", std::to_wstring(flags)) ? WwanRequestSuccess : WwanRequestFailure;
}

WwanRequestStatus WirelessWANImpl::GetDeviceCaps(_WWAN_DEVICE_CAPS** caps)
{
    // The caller gets a pointer to this thread's own copy. It must not free it, and the next call
    // on the same thread overwrites it.
    static thread_local _WWAN_DEVICE_CAPS mine;
    const auto v = Load();
    if (!caps)
        return WwanRequestInvalidParameter;
    if (auto s = Usable(v, nullptr, false))
        return s;
    mine = {};
    mine.cellularClass = 1;
    mine.voiceClass = 1;
    mine.smsCaps = 3;
    mine.maxContexts = 4;
    ToField(L"Orvel Vantrik", mine.manufacturer);
    ToField(L"OVT-CM2", mine.model);
    ToField(L"2.4.1", mine.firmware);
    ToField(simstate::Get(v, "Imei", L"356938035643809"), mine.deviceId);
    *caps = &mine;
    return WwanRequestSuccess;
}

// The one request here that answers with fixed numbers and without asking for an initialized
// modem.
WwanRequestStatus WirelessWANImpl::GetDriverVersion(int& major, int& minor)
{
    major = 1;
    minor = 4;
    return WwanRequestSuccess;
}

// With the radio off this returns WwanRequestRadioOff from Usable, so ready state 0 reaches an
// application only through OnReadyState.
WwanRequestStatus WirelessWANImpl::GetReadyState(WWanRequestParameters& p, _WWAN_READY_STATE& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p, false))
        return s;
    out = ReadyOf(v);
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::GetPinState(WWanRequestParameters& p, _WWAN_PIN_STATE& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p, false))
        return s;
    if (Int(v, "SimInserted", 1) == 0) {
        p.resultCode = WwanResultSimNotInserted;
        return WwanRequestFailure;
    }
    out = PinOf(v);
    return WwanRequestSuccess;
}

// Operation 0 enters the PIN, 1 enables it, 2 disables it and 3 changes it. All four need the
// current PIN and share one attempt counter.
WwanRequestStatus WirelessWANImpl::SetPin(WWanRequestParameters& p, _WWAN_SET_PIN& in)
{
    // Held from load to save, so two calls cannot both count down from the same number of
    // attempts. The order is this mutex first and the modem mutex second; code holding the modem
    // mutex must not load the state.
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (auto s = Usable(v, &p, false))
        return s;
    const auto pin = FieldText(in.pin), newPin = FieldText(in.newPin);
    if (!pin || !newPin || in.operation > 3)
        return WwanRequestInvalidParameter;
    const std::wstring stored = simstate::Get(v, "Pin", L"0000");
    long long attempts = Int(v, "PinAttempts", 3);
    // Checked before the PIN is compared, so even the correct PIN is refused once the attempts are
    // used up.
    if (attempts <= 0) {
        p.resultCode = WwanResultPukRequired;
        return WwanRequestFailure;
    }
    const bool locked = PinLocked(v);
    // Entering is allowed only while the SIM is locked, the other operations only while it is not.
    // Operation 0 with the PIN disabled therefore gives WwanResultNotAllowedNow and costs no
    // attempt.
    if ((in.operation == 0) != locked) {
        p.resultCode = WwanResultNotAllowedNow;
        return WwanRequestFailure;
    }
    if (*pin != stored) {
        // From 3 attempts, wrong PINs leave 2, 1 and 0. The first two answer
        // WwanResultPinIncorrect, the third already WwanResultPukRequired.
        v["PinAttempts"] = std::to_wstring(--attempts);
        simstate::Save(kGroup, v);
        p.resultCode = attempts > 0 ? WwanResultPinIncorrect : WwanResultPukRequired;
        Wake();
        return WwanRequestFailure;
    }
    v["PinAttempts"] = L"3";
    if (in.operation == 1 || in.operation == 2)
        v["PinEnabled"] = in.operation == 1 ? L"1" : L"0";
    if (in.operation == 3) {
        // Returning here discards the changes made to v so far, as nothing has been saved yet. The
        // length of four to eight digits is required of the new PIN only in this operation.
        if (newPin->size() < 4 || newPin->size() > 8 || !std::all_of(newPin->begin(), newPin->end(), iswdigit))
            return WwanRequestInvalidParameter;
        v["Pin"] = *newPin;
    }
    {
        std::lock_guard lock(M().mutex);
        // Set before the save: when the PIN is being enabled, a pass of the indication thread in
        // between would otherwise see it enabled but not entered and tell a locked SIM.
        M().pinUnlocked = true;
    }
    const bool ok = simstate::Save(kGroup, v);
    Wake();
    return ok ? WwanRequestSuccess : WwanRequestFailure;
}

WwanRequestStatus WirelessWANImpl::GetAvailableNetworks(WWanRequestParameters& p, _WWAN_PROVIDER_LIST& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p))
        return s;
    const auto list = Providers(v);
    // Providers already stops at 16; the limit is repeated where the fixed array of the caller is
    // filled.
    out.count = static_cast<uint32_t>(std::min<size_t>(list.size(), 16));
    std::copy_n(list.begin(), out.count, out.providers);
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::GetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p, false))
        return s;
    out = RegistrationOf(v);
    return WwanRequestSuccess;
}

// Mode 0 returns to the home provider and ignores the given id, which must still be terminated.
// Mode 1 takes the given provider if it is in the list and not forbidden.
WwanRequestStatus WirelessWANImpl::SetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& in)
{
    const auto v = Load();
    if (auto s = Usable(v, &p))
        return s;
    const auto id = FieldText(in.providerId);
    if (!id || in.registerMode > 1)
        return WwanRequestInvalidParameter;
    std::wstring chosen = HomeId(v);
    if (in.registerMode == 1) {
        const auto list = Providers(v);
        const auto it = std::find_if(list.begin(), list.end(), [&](const _WWAN_PROVIDER& x) { return FieldText(x.providerId) == *id; });
        if (it == list.end() || (it->state & 2)) {
            p.resultCode = WwanResultNetworkNotAllowed;
            return WwanRequestFailure;
        }
        chosen = *id;
    }
    // The writes stop at the first that fails. Choosing the home provider by hand also gives state
    // 3, since only the id decides between 3 and 4.
    const bool ok = Store("RegisterMode", std::to_wstring(in.registerMode)) && Store("Provider", chosen) &&
                    Store("RegisterState", chosen == HomeId(v) ? L"3" : L"4");
    Wake();
    return ok ? WwanRequestSuccess : WwanRequestFailure;
}

WwanRequestStatus WirelessWANImpl::GetPacketService(WWanRequestParameters& p, _WWAN_PACKET_SERVICE& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p))
        return s;
    out = PacketOf(v);
    return WwanRequestSuccess;
}

// Only stores the two values, which SignalOf then returns; the pace of the indication thread does
// not depend on them.
WwanRequestStatus WirelessWANImpl::SetSignalSuggestion(WWanRequestParameters& p, _WWAN_SIGNAL_STATE& in)
{
    if (auto s = Usable(Load(), &p, false))
        return s;
    if (in.rssiInterval > 3600 || in.rssiThreshold > 31)
        return WwanRequestInvalidParameter;
    return Store("RssiInterval", std::to_wstring(in.rssiInterval)) && Store("RssiThreshold", std::to_wstring(in.rssiThreshold))
               ? WwanRequestSuccess
               : WwanRequestFailure;
}

WwanRequestStatus WirelessWANImpl::SetProvisionedContexts(WWanRequestParameters& p, _WWAN_CONTEXT_LIST& in)
{
    if (auto s = Usable(Load(), &p))
        return s;
    if (in.count > 4)
        return WwanRequestInvalidParameter;
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    // The new list replaces the old one as a whole, so a count of 0 removes all contexts. This
    // works on a loaded copy: if a context below is refused, the stored ones remain as they were.
    std::erase_if(v, [](const auto& kv) { return kv.first.rfind("Context.", 0) == 0; });
    for (uint32_t i = 0; i < in.count; i++) {
        const _WWAN_CONTEXT& c = in.contexts[i];
        // Commas separate the stored fields, so they are refused in the access string and user
        // name. The password comes last and may contain them. Line breaks are refused in all
        // three.
        const auto apn = FieldText(c.accessString), user = FieldText(c.userName), pass = FieldText(c.password);
        if (!apn || !user || !pass || apn->empty() || c.authType > 2 || c.contextId < 1 || c.contextId > 4 ||
            apn->find_first_of(L",\r\n") != std::wstring::npos || user->find_first_of(L",\r\n") != std::wstring::npos ||
            pass->find_first_of(L"\r\n") != std::wstring::npos)
            return WwanRequestInvalidParameter;
        // Access string "internet" with authType 0 and no user or password is stored as
        // "internet,0,,". If two entries have the same contextId, the later one wins.
        v["Context." + std::to_string(c.contextId)] = *apn + L"," + std::to_wstring(c.authType) + L"," + *user + L"," + *pass;
    }
    return simstate::Save(kGroup, v) ? WwanRequestSuccess : WwanRequestFailure;
}

WwanRequestStatus WirelessWANImpl::GetSmsCaps(SMS_CAPS** caps)
{
    static thread_local SMS_CAPS mine;
    if (!caps)
        return WwanRequestInvalidParameter;
    if (auto s = Usable(Load(), nullptr))
        return s;
    mine = {kStoreSize, kMaxText};
    *caps = &mine;
    return WwanRequestSuccess;
}

// Flag 0 reads all messages, 1 the one at index, 2 the unread, 3 the read and 4 the sent ones. The
// flags of DeleteSms are numbered differently.
WwanRequestStatus WirelessWANImpl::ReadSms(WWanRequestParameters& p, SMS_READ_REQUEST& request, SMS_READ_RESULT& out)
{
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (auto s = Usable(v, &p))
        return s;
    if (request.flag > 4 || (request.flag == 1 && (request.index < 1 || request.index > kStoreSize)))
        return WwanRequestInvalidParameter;
    out.count = 0;
    bool changed = false;
    for (auto& [index, m] : Messages(v)) {
        const bool wanted = request.flag == 0 || (request.flag == 1 && index == request.index) ||
                            (request.flag == 2 && m.status == 0) || (request.flag == 3 && m.status == 1) ||
                            (request.flag == 4 && m.status == 3);
        if (!wanted || out.count >= kStoreSize)
            continue;
        // Copied out before the status changes, so the caller still sees a new message as unread;
        // the next read returns it with status 1.
        FillMessage(index, m, out.messages[out.count++]);
        if (m.status == 0) {  // read now
            m.status = 1;
            v["Sms." + std::to_string(index)] = Utf8ToWide(simwireless::SmsValue(m));
            changed = true;
        }
    }
    // Only a request for one index reports a missing message. The other flags succeed with a count
    // of 0.
    if (request.flag == 1 && out.count == 0) {
        p.resultCode = WwanResultMessageNotFound;
        return WwanRequestNotFound;
    }
    if (changed && !simstate::Save(kGroup, v))
        return WwanRequestFailure;
    return WwanRequestSuccess;
}

// Flag 0 deletes the message at index, 1 all, 2 the read and 3 the sent ones. Unlike in ReadSms, 0
// here means a single message. With flags 1 to 3 it is no error if nothing matches.
WwanRequestStatus WirelessWANImpl::DeleteSms(WWanRequestParameters& p, SMS_LOCATION& location)
{
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (auto s = Usable(v, &p))
        return s;
    if (location.flag > 3)
        return WwanRequestInvalidParameter;
    const auto messages = Messages(v);
    if (location.flag == 0 && !messages.count(location.index)) {
        p.resultCode = WwanResultMessageNotFound;
        return WwanRequestNotFound;
    }
    for (const auto& [index, m] : messages)
        if ((location.flag == 0 && index == location.index) || location.flag == 1 || (location.flag == 2 && m.status == 1) ||
            (location.flag == 3 && m.status == 3))
            v.erase("Sms." + std::to_string(index));
    return simstate::Save(kGroup, v) ? WwanRequestSuccess : WwanRequestFailure;
}

// Nothing leaves the simulator: the message is put into the store with status 3. The checks run in
// the order number, registration, free space, which decides the answer when several apply.
WwanRequestStatus WirelessWANImpl::SendSms(WWanRequestParameters& p, SMS_SEND_REQUEST& request, SMS_LOCATION& location)
{
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (auto s = Usable(v, &p))
        return s;
    const auto number = FieldText(request.number);
    const auto text = FieldText(request.text);
    if (!number || !text)
        return WwanRequestInvalidParameter;
    if (!ValidNumber(*number)) {
        p.resultCode = WwanResultInvalidNumber;
        return WwanRequestInvalidParameter;
    }
    const auto reg = RegistrationOf(v);
    if (reg.registerState != 3 && reg.registerState != 4)
        return WwanRequestNotRegistered;
    const uint32_t index = FreeIndex(Messages(v));
    if (index == 0) {
        p.resultCode = WwanResultStoreFull;
        return WwanRequestFailure;
    }
    simwireless::StoredSms m;
    m.status = 3;
    m.time = Now();
    m.number = WideToUtf8(*number);
    m.text = WideToUtf8(*text);
    v["Sms." + std::to_string(index)] = Utf8ToWide(simwireless::SmsValue(m));
    if (!simstate::Save(kGroup, v))
        return WwanRequestFailure;
    // Set only after the save has succeeded, so location is untouched on failure.
    location = {0, index};
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::GetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& out)
{
    const auto v = Load();
    if (auto s = Usable(v, &p))
        return s;
    ToField(simstate::Get(v, "ServiceCenter", L"+491770610000"), out.serviceCenter);
    // Counts the messages that Messages could read, the same set that decides which indexes are
    // free.
    out.storeUsed = static_cast<uint32_t>(Messages(v).size());
    out.storeSize = kStoreSize;
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::SetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& in)
{
    if (auto s = Usable(Load(), &p))
        return s;
    const auto center = FieldText(in.serviceCenter);
    if (!center)
        return WwanRequestInvalidParameter;
    if (!ValidNumber(*center)) {
        p.resultCode = WwanResultInvalidNumber;
        return WwanRequestInvalidParameter;
    }
    return Store("ServiceCenter", *center) ? WwanRequestSuccess : WwanRequestFailure;
}

// Indications start switched off, so a listener hears nothing until this has been called with
// true. It needs an initialized modem, while the listener can be set before.
WwanRequestStatus WirelessWANImpl::SetIndicationsState(bool on)
{
    std::lock_guard lock(M().mutex);
    if (!M().initialized)
        return WwanRequestNotInitialized;
    M().indications = on;
    return WwanRequestSuccess;
}

WwanRequestStatus WirelessWANImpl::SetIndicationsListener(IndicationsListener* listener)
{
    std::unique_lock lock(M().mutex);
    // Replaced before waiting, so a call that begins in the meantime already goes to the new
    // listener. A null pointer ends the calls, as Tell checks for it.
    M().listener = listener;
    // The old listener may be freed once this returns; on the indication thread
    // itself the call in flight is the caller's own.
    if (std::this_thread::get_id() != M().threadId)
        M().delivered.wait(lock, [] { return !M().delivering; });
    return WwanRequestSuccess;
}

}  // namespace WWANImpl

extern "C" WwanRequestStatus wwan_GetSIMID(WWanRequestParameters* p, wchar_t* buffer, uint32_t characters)
{
    if (!p || !buffer || characters == 0)
        return WwanRequestInvalidParameter;
    const auto v = Load();
    if (auto s = Usable(v, p))
        return s;
    const std::wstring id = simstate::Get(v, "SimId", L"8949020000012345678");
    // An id that does not fit is refused, not cut. The 19 characters of the default need a buffer
    // of 20 because of the closing zero.
    if (id.size() >= characters)
        return WwanRequestInvalidParameter;
    std::wmemcpy(buffer, id.c_str(), id.size() + 1);
    return WwanRequestSuccess;
}

namespace {
void Text(const wchar_t* text, wchar_t* buffer, uint32_t characters)
{
    if (!buffer || characters == 0)
        return;
    // Cuts to the buffer and leaves room for the zero: with 5 characters, "Not found." becomes
    // "Not ".
    const size_t n = std::min<size_t>(std::wcslen(text), characters - 1);
    std::wmemcpy(buffer, text, n);
    buffer[n] = 0;
}
}  // namespace

extern "C" void WWANRequestStatusToString(uint32_t status, wchar_t* buffer, uint32_t characters)
{
    // Indexed by the numeric status, so the order must follow the values; 7 gives "Not found." and
    // 10 is the first unknown one. Status 0 gives an empty text.
    static const wchar_t* texts[] = {L"",
                                     L"The request failed.",
                                     L"The modem is not initialized.",
                                     L"Invalid parameter.",
                                     L"The radio is off.",
                                     L"Not registered with a network.",
                                     L"Out of memory.",
                                     L"Not found.",
                                     L"The SIM is locked.",
                                     L"The modem is busy."};
    Text(status < std::size(texts) ? texts[status] : L"Unknown request status.", buffer, characters);
}

extern "C" void WWANResultCodeToString(uint32_t code, wchar_t* buffer, uint32_t characters)
{
    // Indexed by the result code in the same way: 0 is empty, 14 is the last known code. A new
    // code needs its text at the matching position.
    static const wchar_t* texts[] = {L"",
                                     L"No SIM inserted.",
                                     L"Incorrect PIN.",
                                     L"PUK required.",
                                     L"Network not allowed.",
                                     L"No carrier.",
                                     L"Message store full.",
                                     L"Message not found.",
                                     L"Invalid number.",
                                     L"Text too long.",
                                     L"Call not found.",
                                     L"Not allowed now.",
                                     L"Phonebook full.",
                                     L"Entry not found.",
                                     L"The phonebook is read-only."};
    Text(code < std::size(texts) ? texts[code] : L"Unknown result code.", buffer, characters);
}

namespace OvtSim {

// Puts a message into the store as if it had come from the network. It does not ask whether the
// modem is initialized or registered, and returns false for a bad number, a text that is too long,
// a full store or a failed save.
bool ReceiveSms(const std::wstring& number, const std::wstring& text)
{
    if (!ValidNumber(number) || text.size() > kMaxText)
        return false;
    bool ok = false;
    {
        std::lock_guard state(simstate::StateMutex());
        auto v = simstate::Load(kGroup);
        if (const uint32_t index = FreeIndex(Messages(v))) {
            simwireless::StoredSms m;
            m.time = Now();
            m.number = WideToUtf8(number);
            m.text = WideToUtf8(text);
            v["Sms." + std::to_string(index)] = Utf8ToWide(simwireless::SmsValue(m));
            ok = simstate::Save(kGroup, v);
        }
    }
    // Called after the state mutex is released. After a failure it does no harm, as the next pass
    // simply finds no difference.
    Wake();
    return ok;
}

// Sets a raw value of the group without checking it; the functions that read the values clamp many
// of them. The wake makes an initialized modem in this process tell the change at once.
bool SetWwanValue(const std::string& name, const std::wstring& value)
{
    const bool ok = SetValue(kGroup, name, value);
    Wake();
    return ok;
}

// Returns number and text of received and sent messages alike, in the order of their indexes.
// Unlike ReadSms it does not mark them as read.
std::vector<std::pair<std::wstring, std::wstring>> StoredSms()
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& [index, m] : Messages(Load()))
        out.emplace_back(Utf8ToWide(m.number), Utf8ToWide(m.text));
    return out;
}

}  // namespace OvtSim
