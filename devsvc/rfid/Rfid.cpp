// Readers and tags over the RFID driver layer. Trigger notifications reach a
// hidden window on a thread of the reader's own; its listeners are called there
// under the window's mutex, one failing listener not costing the others their call.
#include <OrvelVantrik/Rfid.h>

#include "devsvc/common/DeviceHost.h"
#include "devsvc/events/ListenerList.h"
#include "devsvc/rfid/Driver.h"
#include "devsvc/rfid/TriggerWindow.h"
#include "platform/base/Registry.h"
#include "platform/core/Messages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <cstdio>
#include <memory>
#include <mutex>

namespace OrvelVantrik::RFID {

RfidTagLockedException::RfidTagLockedException(const std::string& message) : std::runtime_error(message) {}
RfidTagLockedException::RfidTagLockedException(RfidTagLockedException const&) = default;
RfidTagLockedException& RfidTagLockedException::operator=(RfidTagLockedException const&) = default;
RfidTagLockedException::~RfidTagLockedException() = default;

RfidTagNotAvailableException::RfidTagNotAvailableException(const std::string& message) : std::runtime_error(message) {}
RfidTagNotAvailableException::RfidTagNotAvailableException(RfidTagNotAvailableException const&) = default;
RfidTagNotAvailableException& RfidTagNotAvailableException::operator=(RfidTagNotAvailableException const&) = default;
RfidTagNotAvailableException::~RfidTagNotAvailableException() = default;

TriggerEventListener::TriggerEventListener() = default;
TriggerEventListener::TriggerEventListener(TriggerEventListener const&) {}
TriggerEventListener& TriggerEventListener::operator=(TriggerEventListener const&) { return *this; }
TriggerEventListener::~TriggerEventListener() = default;

namespace {

using namespace ovtsdk::rfid;

// Read once per process; a reader exists only when it was on.
void CheckRfidSupported()
{
    static const bool enabled = IsRfidEnabled();
    if (!enabled)
        throw std::runtime_error("Not Supported");
}

constexpr int kAttempts = 3;

std::string Required(const char* format, uint64_t bytes)
{
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(bytes));
    return text;
}

}  // namespace

bool IsRfidEnabled()
{
    ovtsdk::EnsureDeviceHost();
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\OrvelVantrik", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG r = RegQueryValueExW(key, L"RfidEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && size == sizeof value && value == 1;
}

std::vector<std::wstring> EnumerateSupportedReaders()
{
    if (!IsRfidEnabled())
        return {};
    std::vector<std::vector<uint8_t>> records;
    if (DiscoverRfidReaders(10, &records) != 0)
        throw std::runtime_error("Failed to initialize drivers.");
    std::vector<std::wstring> names;
    for (const auto& r : records)
        names.push_back(ReaderName(r.data()));
    return names;
}

ReaderBase* CreateReaderInstance(std::wstring const& name)
{
    CheckRfidSupported();
    std::vector<std::vector<uint8_t>> records;
    if (DiscoverRfidReaders(10, &records) != 0)
        throw std::runtime_error("Failed to initialize drivers.");
    HANDLE handle = 0;
    for (const auto& r : records) {
        if (ReaderName(r.data()) != name)
            continue;
        if (handle)
            CloseReader(handle);  // a second reader of that name: the last one is kept
        if (OpenReader(r.data(), &handle) != 0)
            throw std::runtime_error("Failed to open driver.");
    }
    if (!handle)
        throw std::runtime_error("Failed to find driver.");
    return new ReaderBase(handle);
}

ReaderBase::ReaderBase(DriverHandle driver) : driver_(driver) { CheckRfidSupported(); }

ReaderBase::~ReaderBase()
{
    if (ovtsdk::InForkedChild())
        return;  // the window's thread is the parent's
    try {
        CheckRfidSupported();
    } catch (...) {
        // Nothing may leave a destructor.
    }
    // The window goes first: as it closes it turns notifications off on a handle
    // that is still open.
    if (window_) {
        window_->Stop();
        if (window_->OnOwnThread())
            window_ = nullptr;  // deleted by a listener: left to end after the call
        else
            delete window_;
    }
    CloseReader(driver_);
}

std::vector<std::wstring> ReaderBase::GetReaderInfo()
{
    CheckRfidSupported();
    ReaderInfo info;
    if (ReadReaderInfo(driver_, &info) != 0)
        return {};
    return {L"Manufacturer: " + info.manufacturer, L"Major version: " + std::to_wstring(info.major),
            L"Minor version: " + std::to_wstring(info.minor)};
}

std::vector<std::wstring> ReaderBase::EnumerateSupportedTagTypes()
{
    CheckRfidSupported();
    if (!driver_)
        throw std::runtime_error("Driver not open");
    std::vector<uint8_t> codes;
    if (ListTagTypes(driver_, 30, &codes) != 0)
        throw std::runtime_error("Failed to enumerate tags.");
    std::vector<std::wstring> names;
    for (uint8_t c : codes) {
        std::vector<uint8_t> none;
        names.push_back(TagBase(driver_, c, none).TypeName());
    }
    return names;
}

unsigned ReaderBase::ScanForTags()
{
    CheckRfidSupported();
    Tags.clear();
    std::vector<TagId> found;
    if (ScanTags(driver_, 10, &found) != 0)
        throw std::runtime_error("Failed to scan for tags");
    for (auto& t : found)
        Tags.emplace_back(driver_, t.type, t.uid);
    return static_cast<unsigned>(Tags.size());
}

namespace {
// Serialises the making of a reader's trigger window with its first listener, so
// that several threads' first registrations on one reader make one window and
// keep every listener. Never held while a listener is called, nor while a
// listener is added to a window others can reach.
std::mutex& WindowLock()
{
    static auto* const m = new std::mutex;  // readers may be deleted during static destruction
    return *m;
}
}  // namespace

void ReaderBase::RegisterTriggerListener(TriggerEventListener* listener)
{
    CheckRfidSupported();
    if (!listener)
        throw std::runtime_error("Invalid parameter");
    RfidTriggerWindow* window = nullptr;
    {
        std::lock_guard lock(WindowLock());
        if (!window_) {
            // The first listener comes with the window, under the lock: a window
            // that fails to turn notifications on is let go of before anyone else
            // can find it, and the next registration starts a fresh one.
            auto w = std::make_unique<RfidTriggerWindow>(driver_);
            w->Start();
            try {
                w->Add(listener);
            } catch (...) {
                w->Stop();
                throw;
            }
            window_ = w.release();
            return;
        }
        window = window_;
    }
    // A window once made stays until the reader goes.
    window->Add(listener);
}

void ReaderBase::DeregisterTriggerListener(TriggerEventListener* listener)
{
    if (ovtsdk::InForkedChild())
        return;  // the parent's listeners and threads are not this process's
    CheckRfidSupported();
    if (!listener)
        throw std::runtime_error("Invalid parameter");
    RfidTriggerWindow* window = nullptr;
    {
        std::lock_guard lock(WindowLock());
        window = window_;
    }
    if (!window)
        throw std::runtime_error("None registered");
    window->Remove(listener);
}

TagBase::TagBase(DriverHandle driver, uint8_t type, std::vector<uint8_t>& uid)
    : type_(type), uid_(std::move(uid)), driver_(driver)
{
    CheckRfidSupported();
}

namespace {
TagId IdOf(uint8_t type, const std::vector<uint8_t>& uid) { return TagId{type, uid}; }
}  // namespace

unsigned TagBase::TagSize()
{
    CheckRfidSupported();
    uint32_t count = 0, size = 0;
    if (QueryBlockLayout(driver_, IdOf(type_, uid_), &count, &size) != 0)
        throw std::runtime_error("Block Info Failed.");
    const uint64_t total = static_cast<uint64_t>(count) * size;
    return total > UINT_MAX ? UINT_MAX : static_cast<unsigned>(total);
}

unsigned TagBase::BlockCount()
{
    CheckRfidSupported();
    uint32_t count = 0;
    if (QueryBlockLayout(driver_, IdOf(type_, uid_), &count, nullptr) != 0)
        throw RfidTagNotAvailableException("Query failed. The tag is not available.");
    return count;
}

unsigned TagBase::BlockSize()
{
    CheckRfidSupported();
    uint32_t size = 0;
    if (QueryBlockLayout(driver_, IdOf(type_, uid_), nullptr, &size) != 0)
        throw RfidTagNotAvailableException("Query failed. The tag is not available.");
    return size;
}

namespace {

// Up to three reads of one block; the last status.
int ReadWithRetries(HANDLE h, const TagId& id, uint32_t index, uint8_t* data, uint32_t size)
{
    int status = 0;
    for (int i = 0; i < kAttempts; i++)
        if ((status = ReadTagBlock(h, id, index, data, size, nullptr)) == 0)
            return 0;
    return status;
}

int WriteWithRetries(HANDLE h, const TagId& id, uint32_t index, const uint8_t* data, uint32_t size)
{
    int status = 0;
    for (int i = 0; i < kAttempts; i++)
        if ((status = WriteTagBlock(h, id, index, data, size)) == 0)
            return 0;
    return status;
}

// After a failed write: one read asking whether the block is locked.
bool BlockLocked(HANDLE h, const TagId& id, uint32_t index, uint32_t size)
{
    std::vector<uint8_t> scratch(size);
    uint32_t locked = 0;
    return ReadTagBlock(h, id, index, scratch.data(), size, &locked) == 0 && locked == 1;
}

}  // namespace

unsigned TagBase::Read(unsigned char* data, unsigned len)
{
    CheckRfidSupported();
    if (!data || len == 0)
        throw std::runtime_error("Zero length read buffer.");
    uint32_t count = 0, size = 0;
    const TagId id = IdOf(type_, uid_);
    if (QueryBlockLayout(driver_, id, &count, &size) != 0 || size == 0)
        throw std::runtime_error("Block Info Failed.");
    std::vector<uint8_t> scratch(size);
    unsigned copied = 0;
    for (uint32_t block = 0; copied < len && block < count; block++) {
        if (ReadWithRetries(driver_, id, block, scratch.data(), size) != 0)
            throw std::runtime_error("Read Failed.");
        const unsigned n = std::min<unsigned>(size, len - copied);
        std::memcpy(data + copied, scratch.data(), n);
        copied += n;
    }
    return copied;
}

namespace {

// The range checks every block operation shares; returns the block size.
uint32_t CheckRange(HANDLE h, const TagId& id, unsigned start, unsigned count, const char* countText)
{
    uint32_t blocks = 0, size = 0;
    if (QueryBlockLayout(h, id, &blocks, &size) != 0)
        throw std::runtime_error("Error querying tag information.");
    if (start >= blocks)
        throw std::invalid_argument("Invalid index specified.");
    if (count == 0 || count > blocks)
        throw std::invalid_argument(countText);
    if (static_cast<uint64_t>(start) + count > blocks)
        throw std::invalid_argument("Invalid block range specified.");
    return size;
}

// A block-range read or write: the handle, the buffer, the range, then the
// buffer's room for count blocks (a 64-bit product, so it cannot wrap).
uint32_t CheckTransfer(HANDLE h, const TagId& id, const unsigned char* data, unsigned len, unsigned start,
                       unsigned count, const char* countText, const char* roomText)
{
    if (!h)
        throw std::runtime_error("RFID device is no longer available.");
    if (!data)
        throw std::invalid_argument("Invalid buffer specified.");
    const uint32_t size = CheckRange(h, id, start, count, countText);
    const uint64_t need = static_cast<uint64_t>(count) * size;
    if (len < need)
        throw std::invalid_argument(Required(roomText, need));
    return size;
}

}  // namespace

void TagBase::ReadBlock(unsigned char* data, unsigned len, unsigned start, unsigned count)
{
    CheckRfidSupported();
    const TagId id = IdOf(type_, uid_);
    const uint32_t size = CheckTransfer(driver_, id, data, len, start, count, "Invalid number of blocks to read specified.",
                                        "Buffer too small. %llu bytes required.");
    for (unsigned i = 0; i < count; i++)
        if (ReadWithRetries(driver_, id, start + i, data + static_cast<size_t>(i) * size, size) != 0)
            throw RfidTagNotAvailableException("Read Failed. The tag is not available.");
}

void TagBase::ReadBlock(unsigned char* data, unsigned len, unsigned index) { ReadBlock(data, len, index, 1); }

unsigned TagBase::Write(unsigned char* data, unsigned len)
{
    CheckRfidSupported();
    if (!data)
        throw std::invalid_argument("Invalid buffer specified.");
    uint32_t count = 0, size = 0;
    const TagId id = IdOf(type_, uid_);
    if (QueryBlockLayout(driver_, id, &count, &size) != 0 || size == 0)
        throw std::runtime_error("Block Info Failed.");
    if (static_cast<uint64_t>(count) * size < len)
        throw std::runtime_error("Too much data.");
    std::vector<uint8_t> scratch(size);
    unsigned written = 0;
    for (uint32_t block = 0; written < len && block < count; block++) {
        const unsigned remaining = len - written;
        const uint8_t* from = data + written;
        if (remaining < size) {
            // A part block: read it, put the rest of the data over its start, write it whole.
            if (ReadWithRetries(driver_, id, block, scratch.data(), size) != 0)
                throw std::runtime_error("Read Failed.");
            std::memcpy(scratch.data(), from, remaining);
            from = scratch.data();
        }
        if (WriteWithRetries(driver_, id, block, from, size) != 0) {
            if (BlockLocked(driver_, id, block, size))
                throw std::runtime_error("Tag is locked.");
            throw std::runtime_error("Write Failed.");
        }
        written += std::min<unsigned>(size, remaining);
    }
    return written;
}

void TagBase::WriteBlock(unsigned char* data, unsigned len, unsigned start, unsigned count)
{
    CheckRfidSupported();
    const TagId id = IdOf(type_, uid_);
    const uint32_t size = CheckTransfer(driver_, id, data, len, start, count,
                                        "Invalid number of blocks to write specified.",
                                        "Insufficient data supplied. %llu bytes required.");
    for (unsigned i = 0; i < count; i++) {
        if (WriteWithRetries(driver_, id, start + i, data + static_cast<size_t>(i) * size, size) == 0)
            continue;
        if (BlockLocked(driver_, id, start + i, size))
            throw RfidTagLockedException("Write failed. The tag is locked.");
        throw RfidTagNotAvailableException("Write failed. Tag is not available.");
    }
}

void TagBase::WriteBlock(unsigned char* data, unsigned len, unsigned index) { WriteBlock(data, len, index, 1); }

void TagBase::LockBlock(unsigned start, unsigned count)
{
    CheckRfidSupported();
    if (!driver_)
        throw std::runtime_error("RFID device is no longer available.");
    const TagId id = IdOf(type_, uid_);
    CheckRange(driver_, id, start, count, "Invalid number of blocks to lock specified.");
    for (unsigned i = 0; i < count; i++)
        if (LockTagBlock(driver_, id, start + i) != 0)
            throw std::runtime_error("Lock Failed. Reader error.");
}

void TagBase::LockBlock(unsigned index) { LockBlock(index, 1); }

void TagBase::Lock()
{
    CheckRfidSupported();
    LockBlock(0, BlockCount());
}

void TagBase::Unlock()
{
    CheckRfidSupported();
    throw std::runtime_error("Not Supported");
}

std::wstring TagBase::TypeName()
{
    CheckRfidSupported();
    static const wchar_t* const kNames[] = {L"Unknown",          L"ISO-15693",   L"ANSI-256",        L"ICODE",
                                            L"TAGIT",            L"PICOTAG",     L"MICROCHIP",       L"EPC CLASS 0",
                                            L"EPC CLASS 0 PLUS", L"EPC CLASS 1", L"EPC CLASS 1 119", L"Unknown",
                                            L"ISO 18000",        L"EM",          L"BISTAR"};
    return type_ < std::size(kNames) ? kNames[type_] : L"Unknown";
}

std::wstring TagBase::UidHexString()
{
    CheckRfidSupported();
    std::wstring text = L"0x";
    for (uint8_t b : uid_) {
        wchar_t two[3];
        std::swprintf(two, 3, L"%02x", b);
        text += two;
    }
    return text;
}

}  // namespace OrvelVantrik::RFID
