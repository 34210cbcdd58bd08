/*
 * Keeps the process-wide table that turns 32-bit handles into kernel objects or windows. Allocate
 * picks a slot and builds the handle, Resolve checks a handle against its slot, and Release
 * retires the slot so that old handles stop matching. The table has no lock of its own: the object
 * functions at the top level take the core lock, while those in core_detail expect the caller to
 * hold it. Objects are held by shared pointer; windows are plain pointers that the table does not
 * own.
 */
#include "platform/core/Handles.h"

#include "platform/core/CoreState.h"

#include <deque>

namespace {

constexpr uint32_t kMaxSlots = 0xFFFE;  // index 0 is never used; 0xFFFF keeps handles off -1

struct Slot {
    uint16_t generation = 1;
    bool used = false;
    std::shared_ptr<KernelObject> object;
    Window* window = nullptr;
};

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);
    // Freed slots are reused oldest first, so a stale handle meets the same
    // generation only after the slot went round the whole 16-bit counter.
    std::deque<uint32_t> freeSlots;
};

Table& TheTable()
{
    static auto* t = new Table;  // never destroyed: threads may still run at exit
    return *t;
}

// Index 5 in generation 2 gives 0x00020005; once that slot is released its generation is 3 and the
// old value no longer resolves.
uint32_t MakeHandle(uint32_t index, uint16_t generation) { return (uint32_t(generation) << 16) | index; }

Slot* Resolve(uint32_t h)
{
    auto& t = TheTable();
    uint32_t index = h & 0xFFFF;
    uint16_t generation = static_cast<uint16_t>(h >> 16);
    if (index == 0 || index >= t.slots.size())
        return nullptr;
    Slot& s = t.slots[index];
    if (!s.used || s.generation != generation)
        return nullptr;
    return &s;
}

// The table grows until more than 64 slots lie free, so a freed slot rests before it is used
// again. Once the table is full (highest index 0xFFFE) a single free slot is enough; with none
// left the result is 0.
uint32_t Allocate()
{
    auto& t = TheTable();
    uint32_t index;
    if (!t.freeSlots.empty() && (t.slots.size() > kMaxSlots || t.freeSlots.size() > 64)) {
        index = t.freeSlots.front();
        t.freeSlots.pop_front();
    } else if (t.slots.size() <= kMaxSlots) {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    } else {
        return 0;
    }
    Slot& s = t.slots[index];
    s.used = true;
    return MakeHandle(index, s.generation);
}

void Release(uint32_t h)
{
    auto& t = TheTable();
    uint32_t index = h & 0xFFFF;
    Slot& s = t.slots[index];
    s.used = false;
    s.object.reset();
    s.window = nullptr;
    // The counter wraps from 0xFFFF to 1, so generation 0 is never issued and a bare number such
    // as 5 resolves to nothing.
    s.generation = static_cast<uint16_t>(s.generation == 0xFFFF ? 1 : s.generation + 1);
    t.freeSlots.push_back(index);
}

} // namespace

void KernelObject::WakeWaiters()
{
    for (auto* t : waiters)
        core_detail::Wake(*t);
}

CoreLockGuard::CoreLockGuard() { core_detail::CoreMutex().lock(); }
CoreLockGuard::~CoreLockGuard() { core_detail::CoreMutex().unlock(); }

HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return 0;
    core_detail::CoreLock lock(core_detail::CoreMutex());
    uint32_t h = Allocate();
    if (!h) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return 0;
    }
    object->handleCount++;
    Resolve(h)->object = std::move(object);
    return h;
}

std::shared_ptr<KernelObject> LookupObject(HANDLE h)
{
    core_detail::CoreLock lock(core_detail::CoreMutex());
    return core_detail::LookupObjectLocked(h);
}

BOOL CloseHandle(HANDLE h)
{
    core_detail::CoreLock lock(core_detail::CoreMutex());
    Slot* s = Resolve(h);
    if (!s || !s->object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Release drops the table's reference; this one keeps the object alive for the hooks and the
    // wake below.
    std::shared_ptr<KernelObject> obj = s->object;
    Release(h);
    const bool last = --obj->handleCount == 0;
    if (last)
        obj->OnLastHandleClosed();
    // Waiters re-check their handles: one waiting on this handle now fails.
    obj->WakeWaiters();
    lock.unlock();
    if (last)
        obj->AfterLastHandleClosed();
    return TRUE;
}

namespace core_detail {

std::shared_ptr<KernelObject> LookupObjectLocked(HANDLE h)
{
    Slot* s = Resolve(h);
    return s ? s->object : nullptr;
}

HWND AddWindowHandle(Window* w)
{
    uint32_t h = Allocate();
    if (h)
        Resolve(h)->window = w;
    return h;
}

Window* LookupWindowLocked(HWND h)
{
    Slot* s = Resolve(h);
    return s ? s->window : nullptr;
}

// A stale handle, or one that names an object, is left alone.
void RemoveWindowHandle(HWND h)
{
    Slot* s = Resolve(h);
    if (s && s->window)
        Release(h);
}

std::vector<Window*> AllWindowsLocked()
{
    std::vector<Window*> out;
    for (auto& s : TheTable().slots)
        if (s.used && s.window)
            out.push_back(s.window);
    return out;
}

std::vector<std::shared_ptr<KernelObject>> AllObjectsLocked()
{
    std::vector<std::shared_ptr<KernelObject>> out;
    for (auto& s : TheTable().slots)
        if (s.used && s.object)
            out.push_back(s.object);
    return out;
}

} // namespace core_detail
