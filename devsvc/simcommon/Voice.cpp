// Voice calls and phonebooks of the simulated modem. Calls live in this process
// (the other party is played by tests, or by the tool through "VoiceAction" in
// the "wwan" group, taken up within half a second); phonebook entries are kept
// in the "phonebook" group as "Entry.<book>.<slot>=<coding>,<number>,<name>".
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>

namespace {

// Plays the modem's voice side in memory and keeps its phonebooks in a state group. Callers hold
// opaque handles that NewHandle gives out and Find resolves by kind; calls, handles, registrations
// and settings sit in one Voice object guarded by its mutex. A status change goes through
// SetStatus to Post, which queues an event for each interested registration and wakes the threads
// in WWANVoiceWaitForEvent. Phonebook functions resolve the handle under that mutex, then read or
// rewrite the stored lines through Entries and StoreEntry. Where both locks are needed at once,
// the voice mutex is taken before the state mutex.
constexpr const char* kBooks = "phonebook";
// The final status. Ended calls stay in the call map, so a handle to one can still read its status
// and number.
constexpr uint32_t kTerminated = 10;

// One phonebook's fixed properties. Slots count from 1 to the given number, and the two limits are
// in characters without a terminator.
struct Book {
    const wchar_t* name;
    uint32_t content;  // 0 contacts, 1 own numbers, 2 dialled
    bool writable, onSim, onModem, isVolatile;
    uint32_t slots, nameLimit, numberLimit;
};
// The row index is the book number used in handles and in the stored "Entry.<book>." keys, so
// reordering rows would attach saved entries to another book. RecordDialled relies on row 3 being
// the dialled numbers.
const Book kBookTable[] = {
    {L"SIM", 0, true, true, false, false, 50, 14, 20},
    {L"Modem", 0, true, false, true, false, 250, 30, 40},
    {L"Own numbers", 1, false, true, false, false, 2, 14, 20},
    {L"Dialled", 2, false, false, true, true, 10, 30, 40},
};
// Has to match the number of rows above, since WWANGetPhonebooks hands out that many books.
constexpr uint32_t kBookCount = 4;

struct Call {
    std::wstring number;
    uint32_t status = 0;  // 1 dialling, 2 alerting, 3 incoming, 4 active, 5 held, 10 ended
};
// One listener's event queue. With all set, the call id plays no part in the choice of events.
struct Registration {
    uint32_t callId = 0;
    bool all = false;
    bool stopped = false;
    std::deque<WWANVoiceEvent> events;
};
// What an opaque handle number stands for. It names a call, book or slot by number and holds no
// copy of the data, so several handles can refer to the same thing.
struct Handle {
    enum Kind { CallHandle, RegistrationHandle, BookHandle, EntryHandle } kind;
    uint32_t a = 0;  // call id, book
    uint32_t b = 0;  // slot
};

// All voice state of the process. The helpers that work on it do not lock, so the exported
// functions hold the mutex around them.
struct Voice {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<uint32_t, Call> calls;
    std::map<WWANHandle, Handle> handles;
    std::map<WWANHandle, Registration> registrations;
    // Starts above zero because 0 ends the handle arrays given to callers.
    WWANHandle next = 0x10001;
    uint32_t nextCall = 1;
    uint32_t volume = 5;
    int32_t mute = 0;
    uint32_t callWaiting = 1;
    uint32_t callerId = 1;
    std::map<uint32_t, std::pair<std::wstring, uint32_t>> forwarding;  // reason -> number, time
};
Voice& V()
{
    // Never deleted, so the mutex and condition variable still exist for threads that run while
    // the process shuts down.
    static auto* v = new Voice;
    return *v;
}

WwanRequestStatus Fail(uint32_t* result, WwanRequestStatus status, uint32_t code)
{
    // The detailed code is optional for callers. Failures with no more specific reason pair the
    // request status with WwanResultOk.
    if (result)
        *result = code;
    return status;
}
WwanRequestStatus Ok(uint32_t* result)
{
    if (result)
        *result = WwanResultOk;
    return WwanRequestSuccess;
}

// Under V().mutex.
WWANHandle NewHandle(Handle h)
{
    // The numbers count up, so one that was freed does not come back with the next handle.
    const WWANHandle id = V().next++;
    V().handles[id] = h;
    return id;
}
// A handle of the wrong kind is treated like an unknown one, so a phonebook entry's handle cannot
// be used as a call. The result points into the map and stays good until that handle is freed.
const Handle* Find(WWANHandle h, Handle::Kind kind)
{
    auto it = V().handles.find(h);
    return it == V().handles.end() || it->second.kind != kind ? nullptr : &it->second;
}

// Tells every registration that wants it; under V().mutex.
void Post(uint32_t type, uint32_t callId, uint32_t flags)
{
    const uint32_t status = V().calls[callId].status;
    for (auto& [h, r] : V().registrations)
        if (!r.stopped && (r.all || r.callId == callId))
            r.events.push_back({type, callId, status, flags | (status == kTerminated ? 8u : 0u)});
    // Everyone is woken because each waiting thread looks at its own registration's queue.
    V().changed.notify_all();
}
void SetStatus(uint32_t callId, uint32_t status)
{
    Call& c = V().calls[callId];
    // Setting the status a call already has posts no event.
    if (c.status == status)
        return;
    c.status = status;
    Post(1, callId, 0);
}
template <class Pred>
void ForEachCall(Pred&& pred, uint32_t to)
{
    // SetStatus changes a call in place and adds or removes none, so the loop over the map stays
    // valid while events are posted.
    for (auto& [id, c] : V().calls)
        if (c.status != kTerminated && pred(c))
            SetStatus(id, to);
}
bool Live(const Call& c) { return c.status != kTerminated; }

uint32_t NewCall(const std::wstring& number, uint32_t status, uint32_t type)
{
    const uint32_t id = V().nextCall++;
    // The call has to be in the map before Post, which reads its status from there. Only
    // registrations for all calls can hear this first event, since nobody could have asked for the
    // new id yet.
    V().calls[id] = Call{number, status};
    Post(type, id, 1);
    return id;
}

bool ValidNumber(const wchar_t* n, size_t most)
{
    if (!n)
        return false;
    // Looks at no more than one character past the limit, enough to tell a too long text without
    // running to its end: with a limit of 20, a text of 25 characters yields 21 and is refused.
    const size_t len = wcsnlen(n, most + 1);
    if (len < 1 || len > most)
        return false;
    return std::all_of(n, n + len, [](wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'+' || c == L'*' || c == L'#'; });
}

void RecordDialled(const std::wstring& number);

// The other party's actions the tool left for this process: "incoming:<number>",
// "answer", "hangup"; under V().mutex.
void TakeActions();

void Apply(const std::wstring& action)
{
    // The prefix is nine characters long, so the number starts there. The new call gets status 3
    // and is announced with event type 4; unknown actions do nothing.
    if (action.rfind(L"incoming:", 0) == 0)
        NewCall(action.substr(9), 3, 4);
    else if (action == L"answer")
        ForEachCall([](const Call& c) { return c.status == 1 || c.status == 2; }, 4);
    else if (action == L"hangup")
        ForEachCall([](const Call&) { return true; }, kTerminated);
}

void TakeActions()
{
    std::wstring action;
    {
        // Held only while the group is read and rewritten. The caller already has the voice mutex,
        // so code holding the state mutex must not go on to lock the voice one.
        std::lock_guard state(simstate::StateMutex());
        auto v = simstate::Load("wwan");
        auto it = v.find("VoiceAction");
        if (it == v.end())
            return;
        action = it->second;
        // Taken out of the group before it is played, so the next timeout does not play it again.
        v.erase(it);
        simstate::Save("wwan", v);
    }
    Apply(action);
}

// Resolves a call handle under the voice mutex. A bad handle is an invalid parameter, while a good
// handle whose call is missing answers call not found. An ended call still counts as found, so
// callers check the status themselves.
WwanRequestStatus WithCall(WWANHandle h, uint32_t* result, Call** call, uint32_t* id = nullptr)
{
    const Handle* x = Find(h, Handle::CallHandle);
    if (!x)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    auto it = V().calls.find(x->a);
    if (it == V().calls.end())
        return Fail(result, WwanRequestNotFound, WwanResultCallNotFound);
    *call = &it->second;
    if (id)
        *id = x->a;
    return WwanRequestSuccess;
}

// An action on one call, refused unless the call is in a state that allows it.
template <class Allowed, class Action>
WwanRequestStatus OnCall(WWANHandle h, uint32_t* result, Allowed allowed, Action action)
{
    // The lock spans the check and the action, so no other thread can change the call's status in
    // between.
    std::lock_guard lock(V().mutex);
    Call* c = nullptr;
    uint32_t id = 0;
    if (auto s = WithCall(h, result, &c, &id))
        return s;
    if (!allowed(*c))
        return Fail(result, WwanRequestFailure, WwanResultNotAllowedNow);
    action(id);
    return Ok(result);
}

// Phonebook entries: slot -> coding, number, name.
struct Entry {
    uint32_t coding = 0;
    std::wstring number, name;
};
std::map<uint32_t, Entry> Entries(uint32_t book)
{
    std::map<uint32_t, Entry> out;
    const std::string prefix = "Entry." + std::to_string(book) + ".";
    // LoadGroup takes the state mutex, so this function must not be called with that mutex held.
    for (const auto& [key, value] : simstate::LoadGroup(kBooks)) {
        if (key.rfind(prefix, 0) != 0)
            continue;
        char* end = nullptr;
        const unsigned long slot = std::strtoul(key.c_str() + prefix.size(), &end, 10);
        // The first two commas divide the value, and the name is all that follows:
        // "0,5551234,Depot" has them at 1 and 9, giving the seven characters from 2 as number.
        const size_t c1 = value.find(L','), c2 = c1 == std::wstring::npos ? c1 : value.find(L',', c1 + 1);
        // Also catches a key with trailing text after the slot, and one without digits, which
        // strtoul reads as 0.
        if (*end || slot < 1 || slot > kBookTable[book].slots || c2 == std::wstring::npos)
            continue;  // a line spoilt by hand
        Entry e;
        e.coding = value.compare(0, c1, L"1") == 0 ? 1 : 0;
        e.number = value.substr(c1 + 1, c2 - c1 - 1);
        e.name = value.substr(c2 + 1);
        if (e.number.size() > kBookTable[book].numberLimit || e.name.size() > kBookTable[book].nameLimit)
            continue;
        out[static_cast<uint32_t>(slot)] = e;
    }
    return out;
}
// Writes one entry, or deletes it when the pointer is null, and saves the whole group, so the
// lines of other entries are kept. Nothing is escaped here: the callers refuse commas and line
// breaks beforehand.
bool StoreEntry(uint32_t book, uint32_t slot, const Entry* e)
{
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kBooks);
    const std::string key = "Entry." + std::to_string(book) + "." + std::to_string(slot);
    if (e)
        v[key] = std::to_wstring(e->coding) + L"," + e->number + L"," + e->name;
    else
        v.erase(key);
    return simstate::Save(kBooks, v);
}

void RecordDialled(const std::wstring& number)
{
    // Read before the lock below, because Entries takes the same non-recursive mutex.
    auto entries = Entries(3);
    // Newest first: every entry moves one slot down, the last falls off.
    std::lock_guard state(simstate::StateMutex());
    auto v = simstate::Load(kBooks);
    // Works from the copy read above: with A in slot 1 and B in slot 2, B goes to 3, A to 2, and
    // slot 1 is left for the new number.
    for (uint32_t slot = kBookTable[3].slots; slot >= 1; slot--) {
        const std::string key = "Entry.3." + std::to_string(slot);
        v.erase(key);
        if (slot > 1 && entries.count(slot - 1)) {
            const Entry& e = entries[slot - 1];
            v[key] = std::to_wstring(e.coding) + L"," + e.number + L"," + e.name;
        }
    }
    // A dialled number is stored with coding 0 and an empty name.
    v["Entry.3.1"] = L"0," + number + L",";
    simstate::Save(kBooks, v);
}

bool Text(const wchar_t* text, size_t most, std::wstring& out)
{
    if (!text)
        return false;
    const size_t n = wcsnlen(text, most + 1);
    if (n > most)
        return false;
    out.assign(text, n);
    // A line break would split the entry in the line-based state file, so such text is refused.
    // The output is already filled by then and must be ignored on failure.
    return out.find_first_of(L"\r\n") == std::wstring::npos;
}

}  // namespace

extern "C" {

void WWANFreeHandle(WWANHandle handle)
{
    std::lock_guard lock(V().mutex);
    // Freeing a call handle does not end the call. For a registration both entries go; a thread
    // waiting on it is not woken here but finds it missing at its next turn, within about half a
    // second.
    V().handles.erase(handle);
    V().registrations.erase(handle);
}

WwanRequestStatus WWANVoiceDialNumber(const wchar_t* number, WWANHandle* call, uint32_t* callId, uint32_t* result)
{
    if (!call || !callId)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    if (!ValidNumber(number, 40))
        return Fail(result, WwanRequestInvalidParameter, WwanResultInvalidNumber);
    // Dialling works only with state 3 or 4 in the "wwan" group; without an entry the modem counts
    // as registered.
    const auto reg = simstate::GetInt(simstate::LoadGroup("wwan"), "RegisterState", 3);
    if (reg != 3 && reg != 4)
        return Fail(result, WwanRequestNotRegistered, WwanResultNoCarrier);
    // Comes after the checks, so a refused attempt leaves no trace among the dialled numbers.
    RecordDialled(number);
    std::lock_guard lock(V().mutex);
    *callId = NewCall(number, 2, 5);  // alerting until the other party answers
    *call = NewHandle({Handle::CallHandle, *callId, 0});
    return Ok(result);
}

WwanRequestStatus WWANCreateVoiceCallInternal(uint32_t callId, WWANHandle* call, uint32_t* result)
{
    if (!call)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    std::lock_guard lock(V().mutex);
    // Opens a further handle for a call known by its id, for instance from an event; calls that
    // have ended qualify too.
    if (!V().calls.count(callId))
        return Fail(result, WwanRequestNotFound, WwanResultCallNotFound);
    *call = NewHandle({Handle::CallHandle, callId, 0});
    return Ok(result);
}

WwanRequestStatus WWANCopyPrivateVoiceCallInformation(WWANHandle call, WWANHandle* copy, uint32_t* result)
{
    // The copy gets its own number, so freeing either handle leaves the other usable.
    std::lock_guard lock(V().mutex);
    const Handle* h = Find(call, Handle::CallHandle);
    if (!h || !copy)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *copy = NewHandle(*h);
    return Ok(result);
}

WwanRequestStatus WWANVoiceStartReceivingEvents(uint32_t callId, int allCalls, WWANHandle* registration, uint32_t* result)
{
    if (!registration)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    std::lock_guard lock(V().mutex);
    // The call id is checked only when a single call is asked for; with allCalls set it may be
    // anything.
    if (!allCalls && !V().calls.count(callId))
        return Fail(result, WwanRequestNotFound, WwanResultCallNotFound);
    *registration = NewHandle({Handle::RegistrationHandle, callId, 0});
    // The registration is stored under its handle's number, which lets WWANFreeHandle remove both
    // with one value.
    Registration& r = V().registrations[*registration];
    r.callId = callId;
    r.all = allCalls != 0;
    return Ok(result);
}

WwanRequestStatus WWANVoiceStopReceivingEvents(WWANHandle registration, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    auto it = V().registrations.find(registration);
    if (it == V().registrations.end() || it->second.stopped)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    // The registration stays in the map until its handle is freed. Events still queued are no
    // longer delivered, since the wait checks this flag first.
    it->second.stopped = true;
    V().changed.notify_all();
    return Ok(result);
}

WwanRequestStatus WWANVoiceWaitForEvent(WWANHandle registration, WWANVoiceEvent* event, uint32_t* result)
{
    if (!event)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    std::unique_lock lock(V().mutex);
    for (;;) {
        // Looked up afresh on each turn, because the wait releases the mutex and the registration
        // may be freed or stopped meanwhile.
        auto it = V().registrations.find(registration);
        if (it == V().registrations.end() || it->second.stopped)
            return Fail(result, WwanRequestNotInitialized, WwanResultOk);
        if (!it->second.events.empty()) {
            *event = it->second.events.front();
            it->second.events.pop_front();
            return Ok(result);
        }
        // The tool's actions are picked up here, so they take effect only while some thread waits
        // for events. An event they cause for this registration is already queued when the loop
        // comes round again.
        if (V().changed.wait_for(lock, std::chrono::milliseconds(500)) == std::cv_status::timeout)
            TakeActions();
    }
}

WwanRequestStatus WWANVoiceGetStatus(WWANHandle call, uint32_t* status, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    Call* c = nullptr;
    if (auto s = WithCall(call, result, &c))
        return s;
    if (!status)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *status = c->status;
    return Ok(result);
}

WwanRequestStatus WWANVoiceAnswer(WWANHandle call, uint32_t* result)
{
    return OnCall(call, result, [](const Call& c) { return c.status == 3; }, [](uint32_t id) {
        // Runs first, so the event for the held call comes before the one for the answered call,
        // and the new call is not put on hold itself.
        ForEachCall([](const Call& x) { return x.status == 4; }, 5);  // others wait on hold
        SetStatus(id, 4);
    });
}

WwanRequestStatus WWANVoiceHangUp(WWANHandle call, uint32_t* result)
{
    // Works in any status but ended; a second hang-up answers that it is not allowed now.
    // WWANVoiceRejectIncoming is narrower and takes only a call still in status 3.
    return OnCall(call, result, Live, [](uint32_t id) { SetStatus(id, kTerminated); });
}

WwanRequestStatus WWANVoiceRejectIncoming(WWANHandle call, uint32_t* result)
{
    return OnCall(call, result, [](const Call& c) { return c.status == 3; }, [](uint32_t id) { SetStatus(id, kTerminated); });
}

WwanRequestStatus WWANVoiceActivateAndHoldOthers(WWANHandle call, uint32_t* result)
{
    return OnCall(call, result, [](const Call& c) { return c.status == 4 || c.status == 5; }, [](uint32_t id) {
        // The chosen call is left out so that, if already active, it does not pass through hold
        // and post needless events.
        for (auto& [other, x] : V().calls)
            if (other != id && x.status == 4)
                SetStatus(other, 5);
        SetStatus(id, 4);
    });
}

WwanRequestStatus WWANVoiceGetOtherPartyCallerId(WWANHandle call, wchar_t* buffer, uint32_t characters, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    Call* c = nullptr;
    if (auto s = WithCall(call, result, &c))
        return s;
    // Room for the terminator is required: a number of 7 characters needs a buffer of at least 8.
    if (!buffer || characters == 0 || c->number.size() >= characters)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    std::wmemcpy(buffer, c->number.c_str(), c->number.size() + 1);
    return Ok(result);
}

WwanRequestStatus WWANVoiceSendDTMF(const wchar_t* digits, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    if (!ValidNumber(digits, 32))
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    // Tones need an active call. They are checked and accepted, but no event is posted and nothing
    // is stored.
    if (std::none_of(V().calls.begin(), V().calls.end(), [](const auto& kv) { return kv.second.status == 4; }))
        return Fail(result, WwanRequestFailure, WwanResultNotAllowedNow);
    return Ok(result);
}

WwanRequestStatus WWANVoiceHangUpAll(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // Like the other group actions below, this succeeds even when no call matches.
    ForEachCall([](const Call&) { return true; }, kTerminated);
    return Ok(result);
}

WwanRequestStatus WWANVoiceHangUpHeld(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    ForEachCall([](const Call& c) { return c.status == 5; }, kTerminated);
    return Ok(result);
}

WwanRequestStatus WWANVoiceHangUpActive(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    ForEachCall([](const Call& c) { return c.status == 4; }, kTerminated);
    return Ok(result);
}

WwanRequestStatus WWANVoiceHoldActive(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    ForEachCall([](const Call& c) { return c.status == 4; }, 5);
    return Ok(result);
}

WwanRequestStatus WWANVoiceSwapHeldAndActive(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    std::vector<uint32_t> held, active;
    // Both lists are made before any status changes; otherwise a call just put on hold would be
    // taken for a held one and activated again. With call 1 active and call 2 held, 1 goes to 5
    // and then 2 to 4. The second list also collects calls in other states, which the loop below
    // passes over.
    for (const auto& [id, c] : V().calls)
        (c.status == 5 ? held : active).push_back(id);
    for (uint32_t id : active)
        if (V().calls[id].status == 4)
            SetStatus(id, 5);
    for (uint32_t id : held)
        SetStatus(id, 4);
    return Ok(result);
}

WwanRequestStatus WWANVoiceRetrieveHeld(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // Takes every held call back to active and leaves calls that are active already as they are.
    ForEachCall([](const Call& c) { return c.status == 5; }, 4);
    return Ok(result);
}

WwanRequestStatus WWANVoiceTransfer(uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    const bool held = std::any_of(V().calls.begin(), V().calls.end(), [](const auto& kv) { return kv.second.status == 5; });
    const bool active = std::any_of(V().calls.begin(), V().calls.end(), [](const auto& kv) { return kv.second.status == 4; });
    if (!held || !active)
        return Fail(result, WwanRequestFailure, WwanResultNotAllowedNow);
    // The two other parties are joined; this device leaves both calls.
    ForEachCall([](const Call& c) { return c.status == 4 || c.status == 5; }, kTerminated);
    return Ok(result);
}

WwanRequestStatus WWANVoiceGetVolume(uint32_t* volume, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    if (!volume)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *volume = V().volume;
    return Ok(result);
}

WwanRequestStatus WWANVoiceSetVolume(uint32_t volume, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // The range is 0 to 10; a refused value leaves the old volume in place.
    if (volume > 10)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    V().volume = volume;
    return Ok(result);
}

WwanRequestStatus WWANVoiceGetMute(int32_t* mute, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    if (!mute)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *mute = V().mute;
    return Ok(result);
}

WwanRequestStatus WWANVoiceSetMute(int32_t mute, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    V().mute = mute ? 1 : 0;
    return Ok(result);
}

WwanRequestStatus WWANVoiceGetForwardingData(uint32_t reason, wchar_t* number, uint32_t* time, uint32_t* serviceStatus,
                                             uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // The call takes no buffer length, so the caller must provide 41 characters:
    // WWANVoiceSetForwardingData accepts numbers of up to 40. A reason with nothing set gives an
    // empty number, time 0 and service status 0.
    if (!number || !time || !serviceStatus || reason > 3)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    auto it = V().forwarding.find(reason);
    const std::wstring n = it == V().forwarding.end() ? L"" : it->second.first;
    std::wmemcpy(number, n.c_str(), n.size() + 1);
    *time = it == V().forwarding.end() ? 0 : it->second.second;
    *serviceStatus = it == V().forwarding.end() ? 0 : 1;
    return Ok(result);
}

WwanRequestStatus WWANVoiceSetForwardingData(const wchar_t* number, uint32_t reason, uint32_t mode, uint32_t time,
                                             uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    if (reason > 3 || mode > 2 || time > 30)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    // Mode 0 sets forwarding; modes 1 and 2 both remove it, without looking at the number, and
    // succeed even if none was set.
    if (mode != 0) {
        V().forwarding.erase(reason);
        return Ok(result);
    }
    if (!ValidNumber(number, 40))
        return Fail(result, WwanRequestInvalidParameter, WwanResultInvalidNumber);
    V().forwarding[reason] = {number, time};
    return Ok(result);
}

WwanRequestStatus WWANVoiceGetCallWaiting(uint32_t* status, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // The answer is 0 when "CallWaitingKnown" is 0 in the "wwan" group, otherwise the stored 1 or
    // 2.
    if (!status)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *status = static_cast<uint32_t>(simstate::GetInt(simstate::LoadGroup("wwan"), "CallWaitingKnown", 1)) ? V().callWaiting : 0;
    return Ok(result);
}

WwanRequestStatus WWANVoiceSetCallWaiting(int32_t enabled, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // Off is stored as 2, because 0 is the getter's answer for a setting that is not known.
    V().callWaiting = enabled ? 1 : 2;
    return Ok(result);
}

WwanRequestStatus WWANVoiceGetCallerIdStatus(uint32_t* setting, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    if (!setting)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *setting = static_cast<uint32_t>(simstate::GetInt(simstate::LoadGroup("wwan"), "CallerIdKnown", 1)) ? V().callerId : 0;
    return Ok(result);
}

WwanRequestStatus WWANVoiceSetOwnCallerId(uint32_t setting, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    // Zero is refused here since WWANVoiceGetCallerIdStatus uses it for a setting that is not
    // known.
    if (setting < 1 || setting > 3)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    V().callerId = setting;
    return Ok(result);
}

WwanRequestStatus WWANGetPhonebooks(WWANHandle* array, uint32_t capacity, uint32_t* result)
{
    if (!array || capacity == 0)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    std::lock_guard lock(V().mutex);
    // One place is kept for the closing 0: a capacity of 3 gives two books, 5 or more gives all
    // four. Each call makes new handles, which the caller frees one by one.
    const uint32_t n = std::min(kBookCount, capacity - 1);
    for (uint32_t i = 0; i < n; i++)
        array[i] = NewHandle({Handle::BookHandle, i, 0});
    array[n] = 0;
    return Ok(result);
}

WwanRequestStatus WWANCopyPrivatePhonebookInformation(WWANHandle book, WWANHandle* copy, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    const Handle* h = Find(book, Handle::BookHandle);
    if (!h || !copy)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *copy = NewHandle(*h);
    return Ok(result);
}

WwanRequestStatus WWANCopyPrivatePhonebookEntryInformation(WWANHandle entry, WWANHandle* copy, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    const Handle* h = Find(entry, Handle::EntryHandle);
    if (!h || !copy)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    *copy = NewHandle(*h);
    return Ok(result);
}

WwanRequestStatus WWANPhonebookGetAttribute(uint32_t attribute, WWANHandle book, uint32_t* value, uint32_t* result)
{
    std::lock_guard lock(V().mutex);
    const Handle* h = Find(book, Handle::BookHandle);
    if (!h || !value)
        return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    const Book& b = kBookTable[h->a];
    switch (attribute) {
    case 0: *value = b.content; break;
    case 1: *value = 3; break;  // 7-bit GSM and UCS-2
    case 2: *value = b.writable; break;
    case 3: *value = b.onSim; break;
    case 4: *value = b.onModem; break;
    case 5: *value = b.isVolatile; break;
    case 7: *value = b.slots; break;
    case 8: *value = b.nameLimit; break;
    case 9: *value = b.numberLimit; break;
    // Attribute 6 has no case above and ends here too.
    default: return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    }
    return Ok(result);
}

WwanRequestStatus WWANGetPhonebookEntries(WWANHandle book, WWANHandle* array, uint32_t capacity, uint32_t* result)
{
    uint32_t index = 0;
    {
        std::lock_guard lock(V().mutex);
        const Handle* h = Find(book, Handle::BookHandle);
        if (!h || !array || capacity == 0)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        // Copied out so the voice mutex is free while the phonebook file is read.
        index = h->a;
    }
    const auto entries = Entries(index);
    std::lock_guard lock(V().mutex);
    uint32_t n = 0;
    for (const auto& [slot, e] : entries) {
        // Stops while one place is left for the closing 0; a capacity of 3 gives the two lowest
        // filled slots.
        if (n + 1 >= capacity)
            break;
        array[n++] = NewHandle({Handle::EntryHandle, index, slot});
    }
    array[n] = 0;
    return Ok(result);
}

WwanRequestStatus WWANAddNewPhonebookEntry(WWANHandle book, const wchar_t* name, const wchar_t* number, WWANHandle* entry,
                                           uint32_t* result)
{
    uint32_t index = 0;
    {
        std::lock_guard lock(V().mutex);
        const Handle* h = Find(book, Handle::BookHandle);
        if (!h || !entry)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        index = h->a;
    }
    const Book& b = kBookTable[index];
    if (!b.writable)
        return Fail(result, WwanRequestFailure, WwanResultReadOnly);
    Entry e;
    // A comma separates the stored fields, so it is refused in a name. The number is checked again
    // below only to choose the detailed code: a bad number is reported as such even if the name is
    // bad too.
    if (!Text(name, b.nameLimit, e.name) || !ValidNumber(number, b.numberLimit) || e.name.find(L',') != std::wstring::npos)
        return Fail(result, WwanRequestInvalidParameter, ValidNumber(number, b.numberLimit) ? WwanResultOk : WwanResultInvalidNumber);
    e.number = number;
    const auto entries = Entries(index);
    uint32_t slot = 1;
    // Takes the lowest free slot: with 1, 2 and 4 filled the new entry goes to 3. Passing the last
    // slot means the book is full.
    while (slot <= b.slots && entries.count(slot))
        slot++;
    if (slot > b.slots)
        return Fail(result, WwanRequestFailure, WwanResultPhonebookFull);
    if (!StoreEntry(index, slot, &e))
        return Fail(result, WwanRequestFailure, WwanResultOk);
    std::lock_guard lock(V().mutex);
    *entry = NewHandle({Handle::EntryHandle, index, slot});
    return Ok(result);
}

WwanRequestStatus WWANDeletePhonebookEntry(WWANHandle book, WWANHandle entry, uint32_t* result)
{
    Handle b{}, e{};
    {
        std::lock_guard lock(V().mutex);
        const Handle* hb = Find(book, Handle::BookHandle);
        const Handle* he = Find(entry, Handle::EntryHandle);
        // The entry has to belong to the book it is deleted from, not just be a valid entry
        // handle.
        if (!hb || !he || hb->a != he->a)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        b = *hb;
        e = *he;
    }
    if (!kBookTable[b.a].writable)
        return Fail(result, WwanRequestFailure, WwanResultReadOnly);
    // An entry handle names a slot and can outlive its entry, so the stored lines are consulted
    // before deleting.
    if (!Entries(b.a).count(e.b))
        return Fail(result, WwanRequestNotFound, WwanResultEntryNotFound);
    return StoreEntry(b.a, e.b, nullptr) ? Ok(result) : Fail(result, WwanRequestFailure, WwanResultOk);
}

WwanRequestStatus WWANPhonebookEntryGetAttribute(uint32_t attribute, WWANHandle entry, wchar_t* text, uint32_t* value,
                                                 uint32_t* result)
{
    Handle e{};
    {
        std::lock_guard lock(V().mutex);
        const Handle* h = Find(entry, Handle::EntryHandle);
        // Attributes 0 and 1 return text and need the text pointer, while 2 returns the coding and
        // needs the value pointer; the other pointer may be null.
        if (!h || attribute > 2 || (attribute < 2 && !text) || (attribute == 2 && !value))
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        e = *h;
    }
    const auto entries = Entries(e.a);
    auto it = entries.find(e.b);
    if (it == entries.end())
        return Fail(result, WwanRequestNotFound, WwanResultEntryNotFound);
    if (attribute == 2) {
        *value = it->second.coding;
    } else {
        const std::wstring& s = attribute == 0 ? it->second.number : it->second.name;
        // No buffer length is passed, so the caller must allow for 259 characters and the
        // terminator; the present limits keep stored texts to 40.
        const size_t n = std::min<size_t>(s.size(), 259);
        std::wmemcpy(text, s.c_str(), n);
        text[n] = 0;
    }
    return Ok(result);
}

WwanRequestStatus WWANPhonebookEntrySetAttribute(uint32_t attribute, WWANHandle entry, const wchar_t* text, uint32_t value,
                                                 uint32_t* result)
{
    Handle e{};
    {
        std::lock_guard lock(V().mutex);
        const Handle* h = Find(entry, Handle::EntryHandle);
        if (!h || attribute > 2)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        e = *h;
    }
    const Book& b = kBookTable[e.a];
    if (!b.writable)
        return Fail(result, WwanRequestFailure, WwanResultReadOnly);
    auto entries = Entries(e.a);
    auto it = entries.find(e.b);
    if (it == entries.end())
        return Fail(result, WwanRequestNotFound, WwanResultEntryNotFound);
    // The change is made on a copy of the whole entry, because StoreEntry rewrites the full line
    // and would otherwise lose the two fields not being set.
    Entry changed = it->second;
    if (attribute == 0) {
        if (!ValidNumber(text, b.numberLimit))
            return Fail(result, WwanRequestInvalidParameter, WwanResultInvalidNumber);
        changed.number = text;
    } else if (attribute == 1) {
        if (!Text(text, b.nameLimit, changed.name) || changed.name.find(L',') != std::wstring::npos)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
    } else {
        if (value > 1)
            return Fail(result, WwanRequestInvalidParameter, WwanResultOk);
        changed.coding = value;
    }
    return StoreEntry(e.a, e.b, &changed) ? Ok(result) : Fail(result, WwanRequestFailure, WwanResultOk);
}

}  // extern "C"

namespace OvtSim {

bool VoiceAction(const std::wstring& action)
{
    // After the prefix a valid number of up to 40 characters is required, so "incoming:" alone is
    // refused; without the prefix only the two fixed words pass.
    if (action.rfind(L"incoming:", 0) == 0 ? !ValidNumber(action.c_str() + 9, 40) : action != L"answer" && action != L"hangup")
        return false;
    std::lock_guard lock(V().mutex);
    // Acts on this process's calls at once, without the detour through the "wwan" group and its
    // half-second wait.
    Apply(action);
    return true;
}

}  // namespace OvtSim
