// Keyboard functions over the common library, keyboard listeners fed by the
// common library's keyboard window-message object (one while anyone listens),
// per-object key remappings and the scan-code remapping tables.
#include <OrvelVantrik/Keyboard.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace OrvelVantrik::Keyboard {

KeyState GetModifierKeyState(Key key)
{
    // A local int32_t receives the value because the library writes that type; the cast to the
    // enum comes afterwards, so nothing depends on the enum's own size.
    int32_t state = 0;
    ovtsdkerrors_throwError(keyboard_GetModifierState(key, &state));
    return static_cast<KeyState>(state);
}

int TranslateToScanCode(Key key)
{
    int32_t code = 0;
    ovtsdkerrors_throwError(keyboard_GetScanCode(key, &code));
    return code;
}

void SetModifierKeyCycle(Key key, ModifierKeyCycle cycle) { ovtsdkerrors_throwError(keyboard_SetModifierCycle(key, cycle)); }

ModifierKeyCycle GetModifierKeyCycle(Key key)
{
    int32_t cycle = 0;
    ovtsdkerrors_throwError(keyboard_GetModifierCycle(key, &cycle));
    return static_cast<ModifierKeyCycle>(cycle);
}

void InjectKeyboardCommand(Function function, int value, CommandFlags flags)
{
    ovtsdkerrors_throwError(keyboard_InjectKeyboardCommand(function, value, flags));
}

unsigned long TranslateToTriggerID(Key key)
{
    uint32_t id = 0;
    ovtsdkerrors_throwError(keyboard_TranslateToTriggerID(key, &id));
    return id;
}

std::wstring KeyboardType() { return KeyboardManager::GetInstance()->GetKeyboardTypeStringCommon(); }

KeyboardListener::KeyboardListener() = default;
// Copying carries nothing over: the registry knows a listener by its address, so a copy of a
// registered listener is not itself registered and needs its own call.
KeyboardListener::KeyboardListener(KeyboardListener const&) {}
KeyboardListener& KeyboardListener::operator=(KeyboardListener const&) { return *this; }
KeyboardListener::~KeyboardListener() = default;
void KeyboardListener::KeyboardCommandCallback(int32_t) {}
void KeyboardListener::KeyboardResetCallback() {}
void KeyboardListener::ModifierKeyCallback(int32_t, int32_t) {}

namespace {

// Being per thread, it tells Deregister whether its caller is itself inside a callback. It is a
// count, not a flag, so a delivery nested in another leaves it above zero until the outer one
// ends.
thread_local int g_delivering = 0;  // deliveries in progress on this thread

class Listeners;

// Turns the library's two notification forms into listener calls. It is attached for as long as it
// lives, so creating or destroying it in Listeners starts or ends the watch.
class MyKeyboardWindowMessage final : public KeyboardWindowMessage {
public:
    explicit MyKeyboardWindowMessage(Listeners& l) : listeners_(l) { Attach(); }
    // Detached here rather than left to the base, while the overrides and listeners_ still exist
    // for a notification in progress.
    ~MyKeyboardWindowMessage() override { Detach(); }
    void OnNotification(uint32_t first, uint32_t second) override;
    void OnNotification(uint32_t value) override;

private:
    Listeners& listeners_;
};

// The process-wide registry. At library unload the window-message object is
// released, so its watch of the device ends and is joined while the library's
// state is still there.
class Listeners {
public:
    void Register(KeyboardListener& l)
    {
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to create mutex.");
        const auto lock = list_.LockOrThrow(std::runtime_error("Failed to obtain mutex."));
        // The listener joins the list before the watch starts, so the first notification already
        // finds it. Later registrations find receiver_ set and share it.
        list_.AddLocked(&l);
        if (!receiver_)
            receiver_ = std::make_unique<MyKeyboardWindowMessage>(*this);
    }

    void Deregister(KeyboardListener& l)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        if (!list_.Mutex())
            throw std::invalid_argument("Attempting to deregister an unregistered listener.");
        std::unique_ptr<MyKeyboardWindowMessage> released;
        {
            const auto lock = list_.LockOrThrow(std::runtime_error("Failed to obtain mutex."));
            if (!list_.RemoveLocked(&l))
                throw std::invalid_argument("Attempting to deregister an unregistered listener.");
            // Inside a delivery the object is in use: it goes when the delivery ends.
            if (list_.EmptyLocked() && g_delivering == 0)
                released = std::move(receiver_);
        }
        // A callback left running (it waits on this thread) holds the object: it
        // goes when that delivery ends.
        if (!list_.AwaitCallbacks(&l) && released) {
            // Back in receiver_, the object is found by ReleaseIfUnused when the running delivery
            // ends. If a registration has set a new one in the meantime, that one is kept.
            const auto lock = list_.Lock();
            if (lock.Owns() && !receiver_)
                receiver_ = std::move(released);
        }
        // Freed outside the lock: it waits for a delivery that may be waiting for the lock.
    }

    template <class F>
    void Deliver(F f)
    {
        g_delivering++;
        list_.Deliver(f, [] { return true; });
        if (--g_delivering == 0)
            ReleaseIfUnused();
    }

    // The last listener removed from inside a callback: the object goes now, on
    // the delivery thread, which does not wait for itself.
    void ReleaseIfUnused()
    {
        // Declared before the lock so that it is destroyed after it: the object is detached with
        // the lock already released.
        std::unique_ptr<MyKeyboardWindowMessage> released;
        const auto lock = list_.Lock();
        if (lock.Owns() && list_.EmptyLocked())
            released = std::move(receiver_);
    }

    // Ends the watch first and the list afterwards, because a delivery that is still finishing
    // goes on using the list.
    void Shutdown()
    {
        std::unique_ptr<MyKeyboardWindowMessage> last;
        if (const auto lock = list_.Lock(); lock.Owns())
            last = std::move(receiver_);
        last.reset();  // outside the lock: it waits for a delivery that may be waiting for it
        list_.Shutdown();
    }

    static Listeners& Instance() { return ovtsdk::LibraryState<Listeners>(); }

private:
    ovtsdk::ListenerList<KeyboardListener> list_;
    std::unique_ptr<MyKeyboardWindowMessage> receiver_;
};

void MyKeyboardWindowMessage::OnNotification(uint32_t first, uint32_t second)
{
    listeners_.Deliver([&](KeyboardListener& l) {
        l.ModifierKeyCallback(static_cast<int32_t>(first), static_cast<int32_t>(second));
    });
}

// A single value carries two meanings: 0 calls KeyboardResetCallback, and a non-zero one, such as
// 5, calls KeyboardCommandCallback with that number.
void MyKeyboardWindowMessage::OnNotification(uint32_t value)
{
    listeners_.Deliver([&](KeyboardListener& l) {
        if (value != 0)
            l.KeyboardCommandCallback(static_cast<int32_t>(value));
        else
            l.KeyboardResetCallback();
    });
}

}  // namespace

void RegisterKeyboardListener(KeyboardListener& listener) { Listeners::Instance().Register(listener); }
void DeregisterKeyboardListener(KeyboardListener& listener) { Listeners::Instance().Deregister(listener); }

// The common library finds the index at the object's address.
static_assert(std::is_standard_layout_v<KeyRemapper> && sizeof(KeyRemapper) == sizeof(uint32_t) &&
              !std::is_polymorphic_v<KeyRemapper>);

namespace {

// Remappers share an index after an assignment, and with it its remappings: the
// index is removed when the last remapper holding it lets go of it, never while
// another one still lives.
struct IndexHolders {
    std::mutex mutex;
    std::map<uint32_t, unsigned> count;
};
IndexHolders& Holders()
{
    static auto* h = new IndexHolders;  // remappers may outlive static destruction
    return *h;
}

void Hold(uint32_t index)
{
    IndexHolders& h = Holders();
    std::lock_guard lock(h.mutex);
    h.count[index]++;
}

// With two remappers on index 5 the count is 2: the first to go lowers it to 1 and returns, the
// second reaches 0, erases the entry and gives the index back.
void LetGo(uint32_t index) noexcept
{
    IndexHolders& h = Holders();
    {
        std::lock_guard lock(h.mutex);
        auto it = h.count.find(index);
        if (it != h.count.end() && --it->second > 0)
            return;
        if (it != h.count.end())
            h.count.erase(it);
    }
    // The entry is erased before this call, so if the library hands the same number out again, the
    // new holder starts counting from 1.
    keyboard_RemoveObjectIndex(index);
}

}  // namespace

KeyRemapper::KeyRemapper() : index_(keyboard_GetObjectIndex())
{
    // A destructor does not run for an object whose constructor threw, so the index just obtained
    // has to be given back here.
    try {
        Hold(index_);
    } catch (...) {
        keyboard_RemoveObjectIndex(index_);
        throw;
    }
}

KeyRemapper::~KeyRemapper() { LetGo(index_); }

KeyRemapper& KeyRemapper::operator=(KeyRemapper const& other)
{
    if (other.index_ != index_) {
        // The new index is held before the old one is let go: if Hold throws, this remapper is
        // still what it was. LetGo then drops the old remappings if no other remapper shares them.
        Hold(other.index_);
        LetGo(index_);
        index_ = other.index_;
    }
    return *this;
}

void KeyRemapper::Add(int plane, Key key, Function function, int value)
{
    // The library takes key before plane and value before function, the reverse of this signature.
    // plane and value are both int, so swapping them would still compile.
    ovtsdkerrors_throwError(keyboard_AddObjectRemap(index_, key, plane, value, function));
}

void KeyRemapper::Remove(int plane, Key key) { ovtsdkerrors_throwError(keyboard_RemoveObjectRemap(key, plane)); }

void KeyRemapper::RemoveAll() { ovtsdkerrors_throwError(keyboard_RemoveAllObjectRemaps(this)); }

void KeyRemapper::Restore() { keyboard_RestoreObjectRemaps(index_); }

std::list<KeyRemapper::KeyRemapping> KeyRemapper::GetAllKeyRemappings() const
{
    uint32_t count = 0;
    // The first call passes no arrays and learns how many remappings there are, which sets the
    // size of the four vectors for the second.
    ovtsdkerrors_throwError(keyboard_getAllScancodeRemaps(&count, nullptr, nullptr, nullptr, nullptr));
    std::list<KeyRemapping> out;
    if (count == 0)
        return out;
    std::vector<uint32_t> first(count), second(count), third(count), fourth(count);
    // count goes in as the arrays' room and comes back as what was written.
    ovtsdkerrors_throwError(
        keyboard_getAllScancodeRemaps(&count, first.data(), second.data(), third.data(), fourth.data()));
    // The table can change between the two calls, so the loop stays within the room: with room for
    // 3 it reads 3 when 5 are reported and 2 when 2 are.
    for (uint32_t i = 0; i < std::min<uint32_t>(count, static_cast<uint32_t>(first.size())); i++)
        out.push_back({static_cast<int32_t>(first[i]), static_cast<int32_t>(second[i]), static_cast<int32_t>(fourth[i]),
                       static_cast<int32_t>(third[i])});
    return out;
}

namespace NoChording {

using Remapping = RemappingTable::Remapping;
using TableEntry = RemappingTable::TableEntry;

Remapping::Remapping(Function function)
    : value_(static_cast<uint8_t>(function)), virtualKey_(function == FunctionMouseClick ? 1 : 0)
{
}
Remapping::Remapping(unsigned short virtualKey, Function function)
    : value_(static_cast<uint8_t>(function)), virtualKey_(virtualKey)
{
}
Remapping::Remapping(unsigned short virtualKey, unsigned char macroIndexOrUnicode)
    : value_(macroIndexOrUnicode), virtualKey_(virtualKey)
{
}
Remapping& Remapping::operator=(Remapping const& other) = default;
// Functions and macro or Unicode values share the byte: a value from FunctionMacroOrUnicode
// upwards reads as FunctionMacroOrUnicode, a lower one as the function with that number.
Function Remapping::GetFunction() const { return static_cast<Function>(std::min<int>(value_, FunctionMacroOrUnicode)); }
unsigned char Remapping::GetMacroIndexOrUnicodeValue() const { return value_; }
unsigned short Remapping::GetVirtualKey() const { return virtualKey_; }
std::wstring Remapping::ToString() const
{
    return L"(" + std::to_wstring(virtualKey_) + L", " + std::to_wstring(value_) + L")";
}

TableEntry::TableEntry(unsigned short scanCode, Remapping const& remapping) : scanCode_(scanCode), remapping_(remapping) {}
TableEntry& TableEntry::operator=(TableEntry const& other) = default;
unsigned short TableEntry::GetScanCode() const { return scanCode_; }
Remapping const& TableEntry::GetRemapping() const { return remapping_; }
std::wstring TableEntry::ToString() const { return std::to_wstring(scanCode_) + L" -> " + remapping_.ToString(); }

void RemappingTable::Add(unsigned short scanCode, Remapping const& remapping)
{
    ovtsdkerrors_throwError(keyboard_AddScancodeRemap(table_, scanCode, remapping.virtualKey_, remapping.value_));
}

void RemappingTable::Remove(unsigned short scanCode) { ovtsdkerrors_throwError(keyboard_RemoveScancodeRemap(table_, scanCode)); }

void RemappingTable::RemoveAll() { ovtsdkerrors_throwError(keyboard_RemoveAllScancodeRemaps(table_)); }

void RemappingTable::SetEntries(std::list<TableEntry> const& entries)
{
    // Each entry takes six bytes, low byte first: scan code 0x0123 with virtual key 0x0041 and
    // value 7 becomes 23 01 41 00 07 00. GetEntries reads the same layout back.
    std::vector<uint8_t> packed;
    packed.reserve(entries.size() * 6);
    for (const TableEntry& e : entries) {
        const uint16_t sc = e.GetScanCode();
        const uint16_t vk = e.GetRemapping().GetVirtualKey();
        // The sixth byte is zeroed: nothing undefined reaches the library.
        const uint8_t bytes[6] = {static_cast<uint8_t>(sc & 0xFF), static_cast<uint8_t>(sc >> 8),
                                  static_cast<uint8_t>(vk & 0xFF), static_cast<uint8_t>(vk >> 8),
                                  e.GetRemapping().GetMacroIndexOrUnicodeValue(), 0};
        packed.insert(packed.end(), bytes, bytes + 6);
    }
    const unsigned long status =
        keyboard_SetScancodeRemapDirect(table_, static_cast<uint32_t>(entries.size()), packed.data());
    packed.clear();
    ovtsdkerrors_throwError(status);
}

// Reads the whole table from the library on each call. Contains, Size, GetRemapping and ToString
// are built on it, so they see the table as it is at that moment.
std::list<TableEntry> RemappingTable::GetEntries() const
{
    uint32_t count = 0;
    void* array = nullptr;
    ovtsdkerrors_throwError(keyboard_getScancodeRemapTableDirect(table_, &count, &array));
    std::list<TableEntry> out;
    const auto* p = static_cast<const uint8_t*>(array);
    // p moves on six bytes per entry, and a null array gives an empty list whatever the count
    // says. Bytes 23 01 come back as 0x23 | 0x01 << 8, which is 0x0123.
    for (uint32_t i = 0; p && i < count; i++, p += 6)
        out.emplace_back(static_cast<unsigned short>(p[0] | p[1] << 8),
                         Remapping(static_cast<unsigned short>(p[2] | p[3] << 8), static_cast<unsigned char>(p[4])));
    std::free(array);
    return out;
}

Remapping RemappingTable::GetRemapping(unsigned short scanCode)
{
    for (const TableEntry& e : GetEntries())
        if (e.GetScanCode() == scanCode)
            return e.GetRemapping();
    // No entry matched: kNoRemapping is reported through the same route as a library failure. The
    // return after it gives the function a value on that path.
    ovtsdkerrors_throwError(OvtSdkStatus::kNoRemapping);
    return Remapping(0, FunctionMacroOrUnicode);
}

bool RemappingTable::Contains(unsigned short scanCode) const
{
    // Kept in a local because begin and end have to come from one list; two calls of GetEntries
    // would give iterators of different lists.
    const auto entries = GetEntries();
    return std::any_of(entries.begin(), entries.end(), [&](const TableEntry& e) { return e.GetScanCode() == scanCode; });
}

unsigned RemappingTable::Size() const { return static_cast<unsigned>(GetEntries().size()); }

std::wstring RemappingTable::ToString() const
{
    std::wstring out;
    for (const TableEntry& e : GetEntries())
        out += e.ToString() + L"\n";
    return out;
}

// The number is the table_ passed in the library calls. constinit has the tables ready before any
// dynamic initialisation, so static objects elsewhere can use them.
constinit RemappingTable ScanCodeRemapping::NormalTable{0};
constinit RemappingTable ScanCodeRemapping::OrangeKeyTable{1};
constinit RemappingTable ScanCodeRemapping::BlueKeyTable{2};
ScanCodeRemapping::ScanCodeRemapping() = default;

bool operator==(Remapping const& a, Remapping const& b)
{
    return a.GetFunction() == b.GetFunction() && a.GetVirtualKey() == b.GetVirtualKey();
}
bool operator==(TableEntry const& a, TableEntry const& b)
{
    return a.GetScanCode() == b.GetScanCode() && a.GetRemapping() == b.GetRemapping();
}
// These mixed comparisons let an entry be searched for by scan code alone, in either operand
// order, without building a TableEntry.
bool operator==(TableEntry const& a, unsigned short scanCode) { return a.GetScanCode() == scanCode; }
bool operator==(unsigned short scanCode, TableEntry const& a) { return a.GetScanCode() == scanCode; }
bool operator<(TableEntry const& a, unsigned short scanCode) { return a.GetScanCode() < scanCode; }
bool operator<(unsigned short scanCode, TableEntry const& a) { return scanCode < a.GetScanCode(); }

}  // namespace NoChording
}  // namespace OrvelVantrik::Keyboard
