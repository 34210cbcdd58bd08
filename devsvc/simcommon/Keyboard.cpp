// The simulated handheld's keyboard ("keyboard" group): modifier states and
// cycles, the keyboard type, injected commands, the per-object key remappings
// (held in this process, mirrored to the state file while in force) and the
// three scan-code remapping tables (kept in the state file). A modifier change
// made by any program reaches the receivers of every program (ModifierChanges
// counts them; ModifierLog keeps the last few as count:key:state).
#include "ChangeWatch.h"
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Modifier states, cycles and scan-code tables are read from the "keyboard" state group when asked
// for, while receivers and object remappings live in two process-wide tables with a lock of their
// own. A modifier change is stored with a count and a log entry, and then Deliver tells this
// process's receivers; changes from other programs arrive on the watch thread, which replays the
// log through the same Deliver. Remapping calls change the table in memory and mirror it to the
// state group before they return. Where both are needed, the remaps lock is taken before the state
// lock.
constexpr const char* kGroup = "keyboard";
constexpr uint32_t kTableRoom = 128;

// Key -> scan code. Keys 1 to 5 are the modifiers, 16 to 18 the scan triggers.
const std::map<int32_t, int32_t>& ScanCodes()
{
    // Also the list of known keys: IsKey looks here, so a key without a scan code cannot be
    // remapped.
    static const auto* codes = new std::map<int32_t, int32_t>{
        {1, 0x5B}, {2, 0x5C}, {3, 0x2A}, {4, 0x1D}, {5, 0x38}, {16, 0x66}, {17, 0x67}, {18, 0x68},
        {32, 0x3B}, {33, 0x3C}, {34, 0x3D}, {35, 0x3E}, {48, 0x1C}, {49, 0x01}, {64, 0x5E},
    };
    return *codes;
}
bool IsKey(int32_t key) { return ScanCodes().count(key) != 0; }
bool IsModifier(int32_t key) { return key >= 1 && key <= 5; }
std::string KeyName(int32_t key) { return std::to_string(key); }

// --- notifications ---

struct Receivers {
    // Guards attached, inFlight and deliverer, and is released while a receiver runs.
    std::mutex mutex;
    std::condition_variable idle;
    std::set<KeyboardWindowMessage*> attached;
    // Calls now running on each receiver. An entry is removed at zero, so Detach can simply test
    // whether one exists.
    std::map<KeyboardWindowMessage*, int> inFlight;
    // The thread now delivering, or the empty id between deliveries. Detach uses it to notice that
    // it was called from inside a notification.
    std::thread::id deliverer;
    std::mutex deliveries;  // one delivery at a time
};
Receivers& TheReceivers()
{
    static auto* r = new Receivers;
    return *r;
}

// Calls f on every attached receiver from a thread of the keyboard's own, and
// returns when it is done.
template <class F>
void Deliver(F f)
{
    Receivers& r = TheReceivers();
    // Kept until the thread is joined, so notifications do not overlap. A receiver must therefore
    // not start another delivery from inside its own call: it would wait for itself.
    std::lock_guard one(r.deliveries);
    std::thread t([&] {
        std::unique_lock lock(r.mutex);
        r.deliverer = std::this_thread::get_id();
        // Receivers may attach or detach while the lock is open, which would upset a walk over the
        // set itself. One attached during this delivery is not told.
        const std::vector<KeyboardWindowMessage*> snapshot(r.attached.begin(), r.attached.end());
        for (KeyboardWindowMessage* m : snapshot) {
            if (!r.attached.count(m))
                continue;  // detached by an earlier call
            // Raised before the lock opens, so a Detach on another thread sees the call and waits
            // for it to return before the object can go away.
            r.inFlight[m]++;
            lock.unlock();
            f(m);
            lock.lock();
            if (--r.inFlight[m] == 0)
                r.inFlight.erase(m);
            r.idle.notify_all();
        }
        // Cleared under the lock, before the thread ends, so a later thread that gets the same id
        // is not taken for the deliverer.
        r.deliverer = {};
    });
    t.join();
}

// --- modifier changes made by other programs ---

constexpr const char* kModifierChanges = "ModifierChanges";
constexpr const char* kModifierLog = "ModifierLog";
constexpr size_t kModifierLogLength = 16;

// The log with one more change, "count:key:state;" each, the newest last.
std::wstring ModifierLogWith(const std::wstring& log, long long count, int key, int state)
{
    std::vector<std::wstring> entries = simstate::SplitList(log, L';');
    entries.push_back(std::to_wstring(count) + L":" + std::to_wstring(key) + L":" + std::to_wstring(state));
    // The oldest entries go first: a 17th entry pushes out the one at the front. The limit keeps
    // the stored text short.
    if (entries.size() > kModifierLogLength)
        entries.erase(entries.begin(), entries.end() - kModifierLogLength);
    std::wstring out;
    for (const auto& e : entries)
        out += e + L";";
    return out;
}

// On the watch thread: the changes other programs made since the last one seen,
// in order. Ones that fell out of the log meanwhile are not told.
void TellModifierChanges(const simstate::Values& v, long long seen, long long count)
{
    for (const std::wstring& entry : simstate::SplitList(simstate::Get(v, kModifierLog, L""), L';')) {
        long long n = 0;
        int key = 0, state = 0;
        // With the log "41:3:1;42:3:0;", seen 41 and count 42, only the release of key 3 is told.
        // Entries above count are left for the round that brings their count, and malformed ones
        // or ones out of range are skipped.
        if (std::swscanf(entry.c_str(), L"%lld:%d:%d", &n, &key, &state) == 3 && n > seen && n <= count &&
            IsModifier(key) && state >= 0 && state <= 2)
            Deliver([&](KeyboardWindowMessage* m) { m->OnNotification(static_cast<uint32_t>(key), static_cast<uint32_t>(state)); });
    }
}

// --- remappings ---

struct Remap {
    // The index of the object that asked for it, which is how DropOwnedLocked finds what to
    // remove.
    uint32_t owner;
    int32_t value;
    int32_t function;
};
using RemapKey = std::pair<int32_t, int32_t>;  // key, plane

struct Remaps {
    std::mutex mutex;
    // Starts at 1, so no object gets index 0.
    uint32_t next = 1;
    std::set<uint32_t> live;
    // At most one remapping for a key and plane, that of the object that set or restored it last.
    // Each entry here also stands in its owner's map below.
    std::map<RemapKey, Remap> inForce;
    std::map<uint32_t, std::map<RemapKey, Remap>> owned;  // what each object asked for
};
Remaps& TheRemaps()
{
    static auto* r = new Remaps;
    return *r;
}

// Under the remaps lock: the remappings in force, into the state file.
unsigned long MirrorLocked(const Remaps& r)
{
    // Taken while the caller holds the remaps lock. Code that holds the state lock must not then
    // ask for the remaps lock, or the two could wait for each other.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    // The old "Remap." entries are all removed and written anew, so a remapping no longer in force
    // leaves no trace, and the rest of the group is kept. Key 16 on plane 1 with value 13 and
    // function 0 becomes "Remap.16.1" = "13,0".
    for (auto it = v.begin(); it != v.end();)
        it = it->first.rfind("Remap.", 0) == 0 ? v.erase(it) : std::next(it);
    for (const auto& [k, m] : r.inForce)
        v["Remap." + KeyName(k.first) + "." + std::to_string(k.second)] =
            std::to_wstring(m.value) + L"," + std::to_wstring(m.function);
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

// Under the remaps lock: drops everything the object has in force.
void DropOwnedLocked(Remaps& r, uint32_t index)
{
    // A remapping that this object had replaced does not return by itself; its owner has to call
    // Restore.
    for (auto it = r.inForce.begin(); it != r.inForce.end();)
        it = it->second.owner == index ? r.inForce.erase(it) : std::next(it);
    r.owned.erase(index);
}

// --- scan-code tables ---

struct Entry {
    uint16_t scanCode;
    uint16_t virtualKey;
    uint8_t value;
};

bool ValidTable(int32_t table) { return table >= 0 && table <= 2; }
std::string TableName(int32_t table) { return "Table" + std::to_string(table); }

std::vector<Entry> ReadTable(const simstate::Values& v, int32_t table)
{
    std::vector<Entry> out;
    const std::string text = WideToUtf8(simstate::Get(v, TableName(table), L""));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        // The last entry may lack its semicolon. pos then moves past the end of the text, which
        // ends the loop.
        if (end == std::string::npos)
            end = text.size();
        unsigned sc = 0, vk = 0, value = 0;
        // The range checks come before the casts, so 65537 is skipped instead of turning into scan
        // code 1. A skipped entry disappears from the store at the next edit, since the table is
        // written back whole.
        if (std::sscanf(text.substr(pos, end - pos).c_str(), "%u:%u:%u", &sc, &vk, &value) == 3 && sc <= 0xFFFF &&
            vk <= 0xFFFF && value <= 0xFF)
            out.push_back({static_cast<uint16_t>(sc), static_cast<uint16_t>(vk), static_cast<uint8_t>(value)});
        pos = end + 1;
    }
    return out;
}

void WriteTable(simstate::Values& v, int32_t table, const std::vector<Entry>& entries)
{
    std::wstring text;
    for (const Entry& e : entries)
        text += std::to_wstring(e.scanCode) + L":" + std::to_wstring(e.virtualKey) + L":" + std::to_wstring(e.value) + L";";
    v[TableName(table)] = text;
}

// Read, change and store one table under the state lock; change returns a status.
template <class F>
unsigned long EditTable(int32_t table, F change)
{
    if (!ValidTable(table))
        return OvtSdkStatus::kInvalidArgument;
    // One lock covers the read, the change and the save, so two edits cannot lose each other's
    // entries. A non-zero status from change leaves the stored table as it was.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    auto entries = ReadTable(v, table);
    const unsigned long status = change(entries);
    if (status != 0)
        return status;
    WriteTable(v, table, entries);
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

}  // namespace

extern "C" unsigned long keyboard_GetModifierState(int32_t key, int32_t* state)
{
    if (!state)
        return OvtSdkStatus::kInvalidArgument;
    // The pointer is checked before the key, and the output is untouched on both failures. A
    // modifier with nothing stored reads as 0.
    if (!IsModifier(key))
        return OvtSdkStatus::kUnknownKey;
    *state = static_cast<int32_t>(simstate::GetInt(simstate::LoadGroup(kGroup), "Modifier." + KeyName(key), 0));
    return 0;
}

extern "C" unsigned long keyboard_GetScanCode(int32_t key, int32_t* scanCode)
{
    if (!scanCode)
        return OvtSdkStatus::kInvalidArgument;
    auto it = ScanCodes().find(key);
    if (it == ScanCodes().end())
        return OvtSdkStatus::kUnknownKey;
    *scanCode = it->second;
    return 0;
}

extern "C" unsigned long keyboard_SetModifierCycle(int32_t key, int32_t cycle)
{
    if (!IsModifier(key))
        return OvtSdkStatus::kUnknownKey;
    if (cycle < 0 || cycle > 2)
        return OvtSdkStatus::kValueNotAllowed;
    // Just stored: no receiver is told of a new cycle.
    return OvtSim::SetValue(kGroup, "Cycle." + KeyName(key), std::to_wstring(cycle)) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long keyboard_GetModifierCycle(int32_t key, int32_t* cycle)
{
    if (!cycle)
        return OvtSdkStatus::kInvalidArgument;
    if (!IsModifier(key))
        return OvtSdkStatus::kUnknownKey;
    *cycle = static_cast<int32_t>(simstate::GetInt(simstate::LoadGroup(kGroup), "Cycle." + KeyName(key), 0));
    return 0;
}

extern "C" unsigned long keyboard_InjectKeyboardCommand(int32_t function, int32_t value, int32_t flags)
{
    // The value is not checked and is recorded as given. The record has one name, so it shows the
    // latest command, not a history.
    if (function < 0 || function > 255 || flags < 0 || flags > 2)
        return OvtSdkStatus::kInvalidArgument;
    const std::wstring record = std::to_wstring(function) + L"," + std::to_wstring(value) + L"," + std::to_wstring(flags);
    return OvtSim::SetValue(kGroup, "LastCommand", record) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long keyboard_TranslateToTriggerID(int32_t key, uint32_t* triggerId)
{
    if (!triggerId)
        return OvtSdkStatus::kInvalidArgument;
    // The three triggers map to 1, 2 and 3: key 17 gives 17 - 15 = 2.
    if (key < 16 || key > 18)
        return OvtSdkStatus::kUnknownKey;
    *triggerId = static_cast<uint32_t>(key - 15);
    return 0;
}

KeyboardManager* KeyboardManager::GetInstance()
{
    static KeyboardManager manager;
    return &manager;
}

std::wstring KeyboardManager::GetKeyboardTypeStringCommon()
{
    return simstate::Get(simstate::LoadGroup(kGroup), "KeyboardType", L"Numeric");
}

KeyboardWindowMessage::KeyboardWindowMessage() = default;
KeyboardWindowMessage::~KeyboardWindowMessage() { Detach(); }
// Empty on purpose, so a derived class overrides just the form it needs: key and state for
// modifiers, a single value for SendKeyboardNotification.
void KeyboardWindowMessage::OnNotification(uint32_t, uint32_t) {}
void KeyboardWindowMessage::OnNotification(uint32_t) {}

// Each attached object holds the watch of modifier changes made by other
// programs: the last one detached, the watch thread ends.
void KeyboardWindowMessage::Attach()
{
    Receivers& r = TheReceivers();
    {
        std::lock_guard lock(r.mutex);
        // A second Attach stops here, so each attached object takes the watch once, matching the
        // single Unwatch in Detach.
        if (!r.attached.insert(this).second)
            return;
    }
    // Called with the receivers lock released, because a change told on the watch thread needs
    // that lock in Deliver.
    simwatch::Watch(kGroup, kModifierChanges, &TellModifierChanges);
}

void KeyboardWindowMessage::Detach()
{
    Receivers& r = TheReceivers();
    bool onDeliverer = false;
    {
        std::unique_lock lock(r.mutex);
        // Not attached, or already detached: the watch was given back then and must not be given
        // back twice.
        if (!r.attached.erase(this))
            return;
        onDeliverer = r.deliverer == std::this_thread::get_id();
        // After this wait no delivery is using the object. From inside a notification the wait is
        // skipped, since it would be waiting for its own caller to return; Deliver does not touch
        // the object again after that call, because it is no longer attached.
        if (!onDeliverer)
            r.idle.wait(lock, [&] { return r.inFlight.count(this) == 0; });
    }
    // A delivery thread's caller may be the watch thread, which it cannot join.
    simwatch::Unwatch(kGroup, kModifierChanges, !onDeliverer);
}

extern "C" uint32_t keyboard_GetObjectIndex()
{
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    // Indexes are not handed out again after removal, so an old index fails the live check instead
    // of reaching another object's remappings.
    const uint32_t index = r.next++;
    r.live.insert(index);
    return index;
}

extern "C" unsigned long keyboard_RemoveObjectIndex(uint32_t index)
{
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    // Fails for an index that was not given out or has been removed already. After this, calls
    // with the index are refused.
    if (!r.live.erase(index))
        return OvtSdkStatus::kInvalidArgument;
    DropOwnedLocked(r, index);
    return MirrorLocked(r);
}

extern "C" unsigned long keyboard_AddObjectRemap(uint32_t index, int32_t key, int32_t plane, int32_t value,
                                                 int32_t function)
{
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    if (!r.live.count(index))
        return OvtSdkStatus::kInvalidArgument;
    if (!IsKey(key))
        return OvtSdkStatus::kUnknownKey;
    if (plane < 0 || plane > 2 || function < 0 || function > 30)
        return OvtSdkStatus::kValueNotAllowed;
    // A remapping another object had on the key is replaced, but its owner keeps
    // it for a Restore.
    const RemapKey k{key, plane};
    const Remap m{index, value, function};
    // If object 2 maps key 16 after object 1, this table holds object 2's remapping, while the
    // owned maps keep one for each of them.
    r.inForce[k] = m;
    r.owned[index][k] = m;
    return MirrorLocked(r);
}

extern "C" unsigned long keyboard_RemoveObjectRemap(int32_t key, int32_t plane)
{
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    auto it = r.inForce.find({key, plane});
    if (it == r.inForce.end())
        return OvtSdkStatus::kNotFound;
    // Also taken from its owner, or the owner's next Restore would bring it back. What other
    // objects asked for on the same key stays with them.
    r.owned[it->second.owner].erase(it->first);
    r.inForce.erase(it);
    return MirrorLocked(r);
}

extern "C" unsigned long keyboard_RemoveAllObjectRemaps(const void* object)
{
    if (!object)
        return OvtSdkStatus::kInvalidArgument;
    uint32_t index = 0;
    // Copied as bytes, so the object needs no particular alignment, but it must have at least four
    // readable bytes.
    std::memcpy(&index, object, sizeof index);  // the object's first field is its index
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    if (!r.live.count(index))
        return OvtSdkStatus::kInvalidArgument;
    DropOwnedLocked(r, index);
    return MirrorLocked(r);
}

extern "C" unsigned long keyboard_RestoreObjectRemaps(uint32_t index)
{
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    if (!r.live.count(index))
        return OvtSdkStatus::kInvalidArgument;
    // Takes back keys that other objects have claimed since. Their own remappings stay in their
    // owned maps, so the objects can alternate by calling Restore in turn.
    for (const auto& [k, m] : r.owned[index])
        r.inForce[k] = m;
    return MirrorLocked(r);
}

extern "C" unsigned long keyboard_getAllScancodeRemaps(uint32_t* count, uint32_t* keys, uint32_t* planes,
                                                       uint32_t* values, uint32_t* functions)
{
    if (!count)
        return OvtSdkStatus::kInvalidArgument;
    Remaps& r = TheRemaps();
    std::lock_guard lock(r.mutex);
    // With one of the arrays missing this just reports how many there are, so a caller can ask for
    // the size first and then call again with room for it.
    if (!keys || !planes || !values || !functions) {
        *count = static_cast<uint32_t>(r.inForce.size());
        return 0;
    }
    uint32_t written = 0;
    for (const auto& [k, m] : r.inForce) {
        // On entry count is the room in the arrays, on return the number filled in. With five in
        // force and room for three, the first three by key and then plane are given, and the call
        // still succeeds.
        if (written == *count)
            break;
        keys[written] = static_cast<uint32_t>(k.first);
        planes[written] = static_cast<uint32_t>(k.second);
        values[written] = static_cast<uint32_t>(m.value);
        functions[written] = static_cast<uint32_t>(m.function);
        written++;
    }
    *count = written;
    return 0;
}

extern "C" unsigned long keyboard_AddScancodeRemap(int32_t table, uint16_t scanCode, uint16_t virtualKey, uint8_t value)
{
    return EditTable(table, [&](std::vector<Entry>& entries) -> unsigned long {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.scanCode == scanCode; });
        // A known scan code is replaced in place, which works in a full table too; the limit below
        // concerns new scan codes.
        if (it != entries.end()) {
            *it = {scanCode, virtualKey, value};
            return 0;
        }
        if (entries.size() >= kTableRoom)
            return OvtSdkStatus::kTooLarge;
        entries.push_back({scanCode, virtualKey, value});
        return 0;
    });
}

extern "C" unsigned long keyboard_RemoveScancodeRemap(int32_t table, uint16_t scanCode)
{
    return EditTable(table, [&](std::vector<Entry>& entries) -> unsigned long {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.scanCode == scanCode; });
        // The status makes EditTable stop before the save, so the state file is not rewritten for
        // nothing.
        if (it == entries.end())
            return OvtSdkStatus::kNoRemapping;
        entries.erase(it);
        return 0;
    });
}

extern "C" unsigned long keyboard_RemoveAllScancodeRemaps(int32_t table)
{
    return EditTable(table, [](std::vector<Entry>& entries) -> unsigned long {
        entries.clear();
        return 0;
    });
}

extern "C" unsigned long keyboard_SetScancodeRemapDirect(int32_t table, uint32_t count, const void* packed)
{
    // Checked before packed is read, which bounds the loop to 128 entries of six bytes.
    if (count > kTableRoom)
        return OvtSdkStatus::kTooLarge;
    if (count > 0 && !packed)
        return OvtSdkStatus::kInvalidArgument;
    std::vector<Entry> fresh;
    const auto* p = static_cast<const uint8_t*>(packed);
    for (uint32_t i = 0; i < count; i++, p += 6) {
        // Low byte first: 1E 00 41 00 01 00 is scan code 30, virtual key 65, value 1. The sixth
        // byte is ignored.
        const Entry e{static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8), p[4]};
        // A repeated scan code refuses the whole call while the stored table is still untouched.
        if (std::any_of(fresh.begin(), fresh.end(), [&](const Entry& x) { return x.scanCode == e.scanCode; }))
            return OvtSdkStatus::kValueNotAllowed;  // one remapping per scan code
        fresh.push_back(e);
    }
    return EditTable(table, [&](std::vector<Entry>& entries) -> unsigned long {
        // Replaces the table rather than adding to it, so a count of 0 empties it.
        entries = fresh;
        return 0;
    });
}

extern "C" unsigned long keyboard_getScancodeRemapTableDirect(int32_t table, uint32_t* count, void** packed)
{
    if (!count || !packed || !ValidTable(table))
        return OvtSdkStatus::kInvalidArgument;
    const auto entries = ReadTable(simstate::LoadGroup(kGroup), table);
    *count = static_cast<uint32_t>(entries.size());
    *packed = nullptr;
    // An empty table is a success with count 0 and a null pointer, so there is nothing to free.
    if (entries.empty())
        return 0;
    // The block comes from malloc and passes to the caller, who has to release it with the
    // matching free.
    auto* out = static_cast<uint8_t*>(std::malloc(entries.size() * 6));
    if (!out)
        return OvtSdkStatus::kTooLarge;
    for (size_t i = 0; i < entries.size(); i++) {
        uint8_t* p = out + i * 6;
        // The same six-byte layout that keyboard_SetScancodeRemapDirect reads, so a table can be
        // fetched and put back unchanged.
        p[0] = entries[i].scanCode & 0xFF;
        p[1] = entries[i].scanCode >> 8;
        p[2] = entries[i].virtualKey & 0xFF;
        p[3] = entries[i].virtualKey >> 8;
        p[4] = entries[i].value;
        // malloc does not clear memory, so the spare byte is set to give the caller a defined
        // value.
        p[5] = 0;
    }
    *packed = out;
    return 0;
}

namespace OvtSim {

bool SetModifierKeyState(int key, int state)
{
    if (!IsModifier(key) || state < 0 || state > 2)
        return false;
    // The state and its log entry go into the same set of values, so a program that notices the
    // new count finds both.
    const auto store = [&](simstate::Values& v, long long count) {
        v["Modifier." + KeyName(key)] = std::to_wstring(state);
        v[kModifierLog] = ModifierLogWith(simstate::Get(v, kModifierLog, L""), count, key, state);
        return true;
    };
    // When the change was not stored nobody is told, so receivers hear of no state that cannot be
    // read back.
    if (simwatch::Change(kGroup, kModifierChanges, store) != simwatch::Outcome::Changed)
        return false;
    // Comes after the store, so a receiver that asks for the modifier state gets the new one. The
    // call returns once the receivers have run.
    Deliver([&](KeyboardWindowMessage* m) { m->OnNotification(static_cast<uint32_t>(key), static_cast<uint32_t>(state)); });
    return true;
}

void SendKeyboardNotification(uint32_t value)
{
    // Goes to this process's receivers alone; nothing is stored or logged for other programs.
    Deliver([&](KeyboardWindowMessage* m) { m->OnNotification(value); });
}

int KeyboardReceivers()
{
    Receivers& r = TheReceivers();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.attached.size());
}

}  // namespace OvtSim
