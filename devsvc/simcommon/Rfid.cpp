// The simulated RFID readers "RFD1:".."RFD9:" ("rfid" group: Manufacturer, Major,
// Minor, TagTypes, the tags in the field as Tag.<uid> = "type blocks size" with
// Data.<uid> and Locks.<uid>, and LieScanCount / LieUidLength / LieTypeCount for
// answers that do not add up). Trigger presses reach the registered windows
// through the readers' mailbox: the first message pressed, the second released.
#include "Capture.h"
#include "Host.h"
#include "Mailbox.h"
#include "State.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kGroup = "rfid";
constexpr const wchar_t* kMailbox = L"Inbox\\Rfid";
constexpr const wchar_t* kReaderClass = L"{FF4456D2-D1F9-42C4-9698-11649714EE6C}";
// Open numbers its handles upward from this base, and kDriver publishes the same value.
constexpr int64_t kIdBase = int64_t(42) << 40;

// One registration for trigger presses. The id is the reader handle that made it, so closing that
// handle removes it; pressed and released are the message numbers to post.
struct Window {
    int64_t id;
    uint32_t hwnd, pressed, released;
};
// Shared by all readers; the mutex guards every other field. A mailbox of 0 means nobody is
// listening.
struct Driver {
    std::mutex mutex;
    int64_t next = kIdBase;
    std::vector<std::pair<int64_t, std::wstring>> open;
    std::vector<Window> windows;
    uint64_t mailbox = 0;
};
Driver& D()
{
    // Never destroyed, so the mutex and lists stay valid for a call that arrives while the process
    // is ending.
    static auto* d = new Driver;
    return *d;
}

simstate::Values Load() { return simstate::LoadGroup(kGroup); }

// Writes two lower-case digits per byte. Tag keys are built from this form, so a key stored in
// upper case would not be found.
std::string Hex(const uint8_t* b, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x", b[i]);
        s += h;
    }
    return s;
}

// Expects hex digits in pairs; a single digit left at the end is ignored, so "04a" gives one byte,
// 4.
std::vector<uint8_t> Unhex(const std::string& s)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

// The data is blocks times size bytes long, with block i starting at i * size. The locks are the
// indexes of locked blocks.
struct Tag {
    uint8_t type = 0;
    uint32_t blocks = 0, size = 0;
    std::vector<uint8_t> data;
    std::vector<uint32_t> locks;
};

// Builds a tag from up to three entries of the group. "Tag.<uid>" must exist and hold three
// numbers within the limits; "Data" and "Locks" may be absent, which means zeros and no locks.
bool FindTag(const simstate::Values& v, const std::string& uid, Tag* t)
{
    auto it = v.find("Tag." + uid);
    if (it == v.end())
        return false;
    unsigned type = 0;
    if (std::sscanf(WideToUtf8(it->second).c_str(), "%u %u %u", &type, &t->blocks, &t->size) != 3)
        return false;
    // A size no tag has is no tag (nor a reason to allocate it).
    if (t->blocks < 1 || t->blocks > OvtSim::kMaxTagBlocks || t->size < 1 || t->size > OvtSim::kMaxTagBlockSize)
        return false;
    t->type = static_cast<uint8_t>(type);
    t->data = Unhex(WideToUtf8(simstate::Get(v, "Data." + uid, L"")));
    // Stored data of the wrong length is padded with zeros or cut, so later block offsets stay
    // within the vector.
    t->data.resize(static_cast<size_t>(t->blocks) * t->size, 0);
    std::stringstream locks(WideToUtf8(simstate::Get(v, "Locks." + uid, L"")));
    std::string one;
    while (std::getline(locks, one, ','))
        if (!one.empty())
            t->locks.push_back(static_cast<uint32_t>(std::stoul(one)));
    return true;
}

// The UID of a 32-byte tag identifier, as the key of its tag.
bool UidOf(const void* in, uint32_t inSize, std::string* uid)
{
    // Byte 1 of the identifier is the UID's length and the UID starts at byte 3. With at most 28
    // bytes it ends at byte 30, inside the 32.
    if (!in || inSize < 32)
        return false;
    const auto* b = static_cast<const uint8_t*>(in);
    if (b[1] > 28)
        return false;
    *uid = Hex(b + 3, b[1]);
    return true;
}

uint32_t Answer(void* out, uint32_t outSize, uint32_t* returned, const void* data, uint32_t size)
{
    // A null or short buffer gives 122 and leaves returned unchanged; a larger buffer is fine.
    if (!out || outSize < size)
        return 122;
    if (size)  // an empty answer may come from an empty vector's null data
        std::memcpy(out, data, size);
    *returned = size;
    return 0;
}

void Deliver(const std::string& text)
{
    unsigned down = 0;
    if (std::sscanf(text.c_str(), "trigger %u", &down) != 1)
        return;
    // The list is copied under the lock and the messages are posted after it is released. All
    // registered windows get the message, whichever reader they registered through.
    std::vector<Window> windows;
    {
        std::lock_guard lock(D().mutex);
        windows = D().windows;
    }
    for (const Window& w : windows)
        simhost::Post(w.hwnd, down ? w.pressed : w.released, 0, 0);
}

// Removes every window of one handle and stops listening once no window of any handle is left.
void DropWindows(int64_t id)
{
    Driver& d = D();
    uint64_t stop = 0;
    {
        std::lock_guard lock(d.mutex);
        d.windows.erase(std::remove_if(d.windows.begin(), d.windows.end(), [&](auto& w) { return w.id == id; }),
                        d.windows.end());
        // The swap takes the listener's number and leaves 0 behind, so the next registration
        // starts a new listener. Unlisten runs after the lock is released, since Deliver takes the
        // same mutex.
        if (d.windows.empty())
            std::swap(stop, d.mailbox);
    }
    if (stop)
        simmail::Unlisten(stop);
}

// Each call loads the group afresh, so a tag put in the field or a changed setting takes effect at
// the next request. Several requests write their answer back into the input buffer, which must
// therefore be writable.
uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    const auto v = Load();
    switch (code) {
    case 0x81002023: {  // reader record
        uint8_t record[24] = {'R', 'F', 'I', 'D'};
        std::wstring name;
        {
            std::lock_guard lock(D().mutex);
            for (const auto& [open, n] : D().open)
                if (open == id)
                    name = n;
        }
        // The name goes in as 16-bit characters from offset 4: for "RFD1:", "R" is at 4 and "F" at
        // 6. Nine characters at most end at byte 21, so the last two bytes remain a zero
        // terminator.
        for (size_t i = 0; i < name.size() && i < 9; i++)
            record[4 + 2 * i] = static_cast<uint8_t>(name[i]);
        return Answer(out, outSize, returned, record, sizeof record);
    }
    case 0x81002007: {  // reader information
        uint8_t info[152] = {};
        const std::wstring m = simstate::Get(v, "Manufacturer", L"Orvel Vantrik");
        // At most 63 characters, low byte first, fill the 128-byte field and leave its last two
        // bytes zero. The two version words follow at 128 and 132.
        for (size_t i = 0; i < m.size() && i < 63; i++) {
            info[2 * i] = static_cast<uint8_t>(m[i] & 0xFF);
            info[2 * i + 1] = static_cast<uint8_t>((m[i] >> 8) & 0xFF);
        }
        const uint32_t major = static_cast<uint32_t>(simstate::GetInt(v, "Major", 2));
        const uint32_t minor = static_cast<uint32_t>(simstate::GetInt(v, "Minor", 7));
        std::memcpy(info + 128, &major, 4);
        std::memcpy(info + 132, &minor, 4);
        return Answer(out, outSize, returned, info, sizeof info);
    }
    case 0x8100200B: {  // tag types; the count goes into the input word
        if (!in || inSize < 4)
            return 87;
        std::vector<uint8_t> codes;
        std::stringstream list(WideToUtf8(simstate::Get(v, "TagTypes", L"1,2,3,4,5,6,7,8,9,10,12,13,14")));
        std::string one;
        while (std::getline(list, one, ','))
            if (!one.empty())
                codes.push_back(static_cast<uint8_t>(std::stoul(one)));
        // On entry the input word is the caller's capacity in codes. Both it and the output buffer
        // must hold the whole list, or nothing is copied.
        uint32_t capacity;
        std::memcpy(&capacity, in, 4);
        if (codes.size() > capacity || !out || outSize < codes.size())
            return 122;
        if (!codes.empty())
            std::memcpy(out, codes.data(), codes.size());
        *returned = static_cast<uint32_t>(codes.size());
        // With "LieTypeCount" set, the input word says 0 while returned still gives the true
        // number, so the two answers disagree.
        const uint32_t count = simstate::GetInt(v, "LieTypeCount", 0) ? 0 : *returned;
        std::memcpy(const_cast<void*>(in), &count, 4);  // the driver answers in the caller's word
        return 0;
    }
    case 0x8100200F: {  // scan
        if (!in || inSize < 4)
            return 87;
        // The input word is the most tags the caller wants on entry and the number found on
        // return. The output needs 32 bytes for each tag found, not for the maximum: two tags take
        // 64 bytes.
        uint32_t maximum;
        std::memcpy(&maximum, in, 4);
        std::vector<uint8_t> ids;
        uint32_t count = 0;
        for (const auto& [key, value] : v) {
            if (key.rfind("Tag.", 0) != 0 || count >= maximum)
                continue;
            Tag t;
            const std::string uid = key.substr(4);
            // An entry that FindTag refuses is skipped and does not use up the maximum.
            if (!FindTag(v, uid, &t))
                continue;
            const auto bytes = Unhex(uid);
            uint8_t id32[32] = {t.type, static_cast<uint8_t>(bytes.size())};
            std::memcpy(id32 + 3, bytes.data(), std::min<size_t>(bytes.size(), 28));
            // A claimed length of 40 exceeds the 28 bytes there is room for; UidOf refuses such an
            // identifier if it is sent back.
            if (simstate::GetInt(v, "LieUidLength", 0))
                id32[1] = 40;
            ids.insert(ids.end(), id32, id32 + 32);
            count++;
        }
        if (!out || outSize < ids.size())
            return 122;
        if (!ids.empty())  // no tag in the field: nothing to copy, from no buffer
            std::memcpy(out, ids.data(), ids.size());
        *returned = static_cast<uint32_t>(ids.size());
        // Claims one tag more than was asked for, such as 11 for a maximum of 10, while returned
        // keeps the real byte count.
        if (simstate::GetInt(v, "LieScanCount", 0))
            count = maximum + 1;
        std::memcpy(const_cast<void*>(in), &count, 4);
        return 0;
    }
    case 0x81002013: {  // layout
        std::string uid;
        Tag t;
        if (!UidOf(in, inSize, &uid))
            return 87;
        if (!FindTag(v, uid, &t))
            return 1168;  // ERROR_NOT_FOUND: not in the field
        const uint32_t layout[2] = {t.blocks, t.size};
        return Answer(out, outSize, returned, layout, sizeof layout);
    }
    case 0x81002017:    // read a block (and its lock state into the request)
    case 0x8100201F:    // write a block from the output buffer
    case 0x81002027: {  // lock a block
        std::string uid;
        Tag t;
        // After the 32-byte identifier comes the block index at 32. A read also has a flag at 36
        // and a place for the lock state at 40, hence 44 bytes instead of 36.
        if (!UidOf(in, inSize, &uid) || inSize < (code == 0x81002017 ? 44u : 36u))
            return 87;
        if (!FindTag(v, uid, &t))
            return 1168;
        uint32_t index;
        std::memcpy(&index, static_cast<const uint8_t*>(in) + 32, 4);
        // Has to come before the block pointer is formed, because the index is the caller's.
        if (index >= t.blocks)
            return 87;
        const bool locked = std::find(t.locks.begin(), t.locks.end(), index) != t.locks.end();
        uint8_t* block = t.data.data() + static_cast<size_t>(index) * t.size;
        if (code == 0x81002017) {
            if (!out || outSize < t.size)
                return 122;
            std::memcpy(out, block, t.size);
            *returned = t.size;
            uint32_t want;
            std::memcpy(&want, static_cast<const uint8_t*>(in) + 36, 4);
            // The lock state is written into the request only when the flag asks for it: 1 for
            // locked, 0 for not.
            if (want) {
                const uint32_t state = locked ? 1 : 0;
                std::memcpy(static_cast<uint8_t*>(const_cast<void*>(in)) + 40, &state, 4);
            }
            return 0;
        }
        std::lock_guard lock(simstate::StateMutex());
        // Save takes the whole group, so it is loaded under the state lock and only this tag's
        // "Data" or "Locks" entry is replaced.
        auto w = simstate::Load(kGroup);
        if (code == 0x8100201F) {
            if (locked)
                return 19;  // ERROR_WRITE_PROTECT
            // A write takes its bytes from the output buffer, which must be exactly one block
            // long; a read accepts a longer one.
            if (!out || outSize != t.size)
                return 87;
            std::memcpy(block, out, t.size);
            w["Data." + uid] = Utf8ToWide(Hex(t.data.data(), t.data.size()));
        } else if (!locked) {
            t.locks.push_back(index);
            std::string list;
            for (uint32_t l : t.locks)
                list += (list.empty() ? "" : ",") + std::to_string(l);
            w["Locks." + uid] = Utf8ToWide(list);
        }
        return simstate::Save(kGroup, w) ? 0 : 29;
    }
    case 0x8100202B: {  // trigger notifications to a window
        if (!in || inSize != 12)
            return 87;
        uint32_t rec[3];
        // The three words are the window, the message for a press and the message for a release.
        std::memcpy(rec, in, 12);
        if (simstate::GetInt(v, "RefuseWindows", 0))
            return 5;
        Driver& d = D();
        std::lock_guard lock(d.mutex);
        d.windows.push_back({id, rec[0], rec[1], rec[2]});
        // One listener serves all readers; only the first window starts it.
        if (!d.mailbox)
            d.mailbox = simmail::Listen(kMailbox, Deliver);
        return d.mailbox ? 0 : 8;
    }
    case 0x8100202F:
        DropWindows(id);
        return 0;
    default:
        return 50;
    }
}

bool IsName(const wchar_t* name)
{
    const std::wstring n = name ? name : L"";
    // Exactly five characters, in upper case: "RFD0:", "RFD10:" and "rfd1:" are all refused, and
    // so is null.
    return n.size() == 5 && n.compare(0, 3, L"RFD") == 0 && n[3] >= L'1' && n[3] <= L'9' && n[4] == L':';
}

// The reader must be among the present devices; otherwise error is 2 and the handle 0. Opening one
// reader twice gives two handles, each with its own windows.
int64_t Open(const wchar_t* name, uint32_t, uint32_t* error)
{
    const auto present = OvtSim::PresentDevices();
    if (std::find(present.begin(), present.end(), std::wstring(name)) == present.end()) {
        *error = 2;
        return 0;
    }
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    const int64_t id = d.next++;
    d.open.emplace_back(id, name);
    *error = 0;
    return id;
}

void Close(int64_t id)
{
    // DropWindows locks the driver's mutex itself, so it has to finish before the lock below is
    // taken.
    DropWindows(id);
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    d.open.erase(std::remove_if(d.open.begin(), d.open.end(), [&](auto& o) { return o.first == id; }), d.open.end());
}

}  // namespace

namespace simrfd {
const simcapture::Driver kDriver = {L"RFD", IsName, Open, IoControl, Close, kIdBase};
// The text must keep the form that Deliver reads. Without a registered window nobody here is
// listening.
void Trigger(bool down) { simmail::Send(kMailbox, down ? "trigger 1" : "trigger 0"); }
}  // namespace simrfd

namespace OvtSim {

bool SetRfidEnabled(bool on) { return SetRegistryDword(L"System\\OrvelVantrik", L"RfidEnabled", on ? 1 : 0); }

bool SetRfidReader(int index, bool present)
{
    // The same range that IsName accepts, so every reader plugged in here can be opened by name.
    if (index < 1 || index > 9)
        return false;
    const std::wstring name = L"RFD" + std::to_wstring(index) + L":";
    return present ? PlugDevice(name, kReaderClass) : UnplugDevice(name);
}

// Puts a tag in the field or replaces the one with the same UID, which also clears its locks. Data
// is fitted to the layout: 10 bytes for 16 blocks of 4 are padded with 54 zeros to 64.
bool PutTagInField(uint8_t type, const std::vector<uint8_t>& uid, uint32_t blocks, uint32_t blockSize,
                   const std::vector<uint8_t>& data)
{
    if (uid.empty() || uid.size() > kMaxTagUidBytes || blocks < 1 || blocks > kMaxTagBlocks || blockSize < 1 ||
        blockSize > kMaxTagBlockSize)
        return false;
    const std::string key = Hex(uid.data(), uid.size());
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    v["Tag." + key] = Utf8ToWide(std::to_string(type) + " " + std::to_string(blocks) + " " + std::to_string(blockSize));
    std::vector<uint8_t> all = data;
    all.resize(static_cast<size_t>(blocks) * blockSize, 0);
    v["Data." + key] = Utf8ToWide(Hex(all.data(), all.size()));
    v.erase("Locks." + key);
    return simstate::Save(kGroup, v);
}

bool RemoveTagFromField(const std::vector<uint8_t>& uid)
{
    const std::string key = Hex(uid.data(), uid.size());
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    // Removing this entry is enough, as FindTag looks for it first. The old data and locks stay
    // stored until PutTagInField overwrites the one and erases the other.
    v.erase("Tag." + key);
    return simstate::Save(kGroup, v);
}

std::vector<uint8_t> TagData(const std::vector<uint8_t>& uid)
{
    Tag t;
    // A tag in the field has at least one byte, so an empty result means that there is no such
    // tag.
    return FindTag(Load(), Hex(uid.data(), uid.size()), &t) ? t.data : std::vector<uint8_t>();
}

}  // namespace OvtSim
