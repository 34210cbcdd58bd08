/*
 * Offers shared memory within the process as heap blocks behind kernel object handles. Creating a
 * mapping finds or registers the block by name, and mapping a view returns a pointer into that
 * block. A table counts views by address and holds a reference to their block, so the memory
 * outlasts the handle until the last view is unmapped.
 */
#include "platform/device/FileMapping.h"

#include "platform/core/Handles.h"
#include "platform/core/Sync.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

class Mapping : public KernelObject {
public:
    // The empty parentheses zero the block.
    explicit Mapping(size_t size) : bytes(new BYTE[size ? size : 1]()), size(size) {}
    std::unique_ptr<BYTE[]> bytes;
    size_t size;
};

struct Views {
    std::mutex mutex;
    std::map<const void*, std::pair<std::shared_ptr<Mapping>, int>> byAddress;  // view -> mapping, count
};

Views& TheViews()
{
    static auto* v = new Views;  // outlives exit
    return *v;
}

} // namespace

HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name)
{
    // Joined in 64 bits, so a nonzero high part cannot be lost: high 1 and low 0 is 4 GiB and
    // fails the 1 GiB limit.
    const uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
    if (file != INVALID_HANDLE_VALUE || (protect != PAGE_READWRITE && protect != PAGE_READONLY) || size == 0 ||
        size > (1ull << 30)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The prefix sets mappings apart from other kinds of named object. Without a name the key
    // stays empty and the mapping is not registered.
    const std::wstring key = name && *name ? L"mapping:" + std::wstring(name) : std::wstring();
    for (int attempt = 0; attempt < 2; attempt++) {
        std::shared_ptr<Mapping> m;
        bool existed = false;
        if (!key.empty()) {
            // An existing mapping keeps its own size; the size asked for now is not applied to it.
            m = std::dynamic_pointer_cast<Mapping>(FindNamedObject(key));
            existed = m != nullptr;
        }
        if (!m) {
            m = std::make_shared<Mapping>(static_cast<size_t>(size));
            if (!key.empty() && !AddNamedObject(key, m))
                continue;  // another thread made it first
        }
        const HANDLE h = AddObjectHandle(m);
        // Success is written too, so an old ERROR_ALREADY_EXISTS cannot mislead the caller.
        if (h)
            SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return h;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

void* MapViewOfFile(HANDLE mapping, DWORD, DWORD offsetHigh, DWORD offsetLow, size_t bytes)
{
    auto m = LookupObjectAs<Mapping>(mapping);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
    // Subtracting cannot wrap, as offset is below the size by then. In a mapping of 4096 bytes,
    // offset 4000 allows 96 bytes and refuses 97.
    if (offset >= m->size || bytes > m->size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* view = m->bytes.get() + offset;
    Views& v = TheViews();
    std::lock_guard lock(v.mutex);
    // Mapping the same offset twice gives the same address, so the count goes up and each view
    // needs its own unmap.
    auto& entry = v.byAddress[view];
    entry.first = m;
    entry.second++;
    return view;
}

BOOL UnmapViewOfFile(const void* view)
{
    // Declared before the lock so that it is destroyed after it.
    std::shared_ptr<Mapping> release;  // freed after the lock
    Views& v = TheViews();
    std::lock_guard lock(v.mutex);
    auto it = v.byAddress.find(view);
    if (it == v.byAddress.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (--it->second.second == 0) {
        release = std::move(it->second.first);
        v.byAddress.erase(it);
    }
    return TRUE;
}
