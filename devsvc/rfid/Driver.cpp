/*
 * Finds RFID readers and carries out tag operations by sending control requests to their drivers.
 * Discovery asks each attached reader for its record and writes the announced name into it, and
 * OpenReader later turns that name back into a handle. The handle is passed to the remaining
 * calls, belongs to the caller and ends in CloseReader. Variable-length answers go through the
 * record decoders, which compare the driver's count with the bytes returned. Nothing is kept here
 * between calls.
 */
#include "devsvc/rfid/Driver.h"

#include "devsvc/common/Discovery.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"
#include "platform/device/StreamDriver.h"

#include <cstring>

namespace ovtsdk::rfid {
namespace {

constexpr DWORD kInfo = 0x81002007;
constexpr DWORD kTagTypes = 0x8100200B;
constexpr DWORD kScan = 0x8100200F;
constexpr DWORD kLayout = 0x81002013;
constexpr DWORD kRead = 0x81002017;
constexpr DWORD kWrite = 0x8100201F;
constexpr DWORD kRecord = 0x81002023;
constexpr DWORD kLock = 0x81002027;
constexpr DWORD kTriggerOn = 0x8100202B;
constexpr DWORD kTriggerOff = 0x8100202F;

// The failure of a request: its error, or 12 when it gave none.
int Failed()
{
    // Must run straight after the failed request, before another system call changes the last
    // error.
    const DWORD e = GetLastError();
    return e ? static_cast<int>(e) : 12;
}

bool Call(HANDLE h, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    *returned = 0;
    return DeviceIoControl(h, code, in, inSize, out, outSize, returned, nullptr) != FALSE;
}

}  // namespace

int QueryReader(const std::wstring& name, uint8_t* record)
{
    if (name.empty() || !record)
        return 3;
    // Share mode 0 asks for exclusive access, so a reader already held open may give 15. The
    // handle is closed again below, leaving the reader free for OpenReader.
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return 15;
    std::memset(record, 0, kReaderRecordBytes);
    DWORD returned = 0;
    const bool ok = Call(h, kRecord, nullptr, 0, record, kReaderRecordBytes, &returned);
    // The status is settled before CloseHandle, which could overwrite the error Failed reads. A
    // successful request that returns 20 bytes instead of 24 gives 20.
    const int status = ok ? (returned == kReaderRecordBytes ? 0 : 20) : Failed();
    CloseHandle(h);
    if (status != 0)
        return status;
    // The name replaces whatever the driver left in that field, since OpenReader opens the device
    // by it. A name of 10 characters or more gives 3, and discovery then skips the reader.
    return PutReaderName(record, name);
}

int DiscoverRfidReaders(uint32_t maximum, std::vector<std::vector<uint8_t>>* records)
{
    records->clear();
    // The maximum counts readers that answered, not announcements, so it is applied in the loop;
    // passing it here could let skipped entries use it up.
    const auto read = ReadAnnouncements(kReaderClass, 96, 0, maximum ? SIZE_MAX : 0);
    if (!read)
        return 1;
    // Stays 4 when no reader was tried. Otherwise it holds the latest failure, which is returned
    // only if no reader succeeded: failures 15 then 20 give 20, but one good record gives 0.
    int last = 4;
    for (const Announcement& a : *read) {
        if (records->size() >= maximum)
            break;
        if (!(a.devClass == kReaderClass) || a.name.empty() || !a.attached)
            continue;
        std::vector<uint8_t> record(kReaderRecordBytes);
        const int status = QueryReader(a.name, record.data());
        if (status == 0)
            records->push_back(std::move(record));
        else
            last = status;
    }
    return records->empty() ? last : 0;
}

// On success the caller owns the handle; on failure it is left 0, which CloseReader ignores.
int OpenReader(const uint8_t* record, HANDLE* handle)
{
    *handle = 0;
    if (!record)
        return 3;
    const std::wstring name = ReaderName(record);
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return 15;
    *handle = h;
    return 0;
}

void CloseReader(HANDLE handle)
{
    if (!handle)
        return;
    // The request needs an open handle, so it comes before CloseHandle. It is sent whether or not
    // notifications were started.
    StopTriggerNotifications(handle);
    CloseHandle(handle);
}

int ReadReaderInfo(HANDLE h, ReaderInfo* info)
{
    if (!h || !info)
        return 3;
    uint8_t answer[kReaderInfoBytes] = {};
    DWORD returned = 0;
    if (!Call(h, kInfo, nullptr, 0, answer, sizeof answer, &returned))
        return Failed();
    return DecodeReaderInfo(answer, returned, info);
}

int ListTagTypes(HANDLE h, uint32_t capacity, std::vector<uint8_t>* codes)
{
    if (!h || !codes || capacity == 0)
        return 3;
    // The driver uses the input word in both directions: it receives the capacity and writes back
    // the number of codes.
    uint32_t inout = capacity;
    std::vector<uint8_t> answer(capacity, 0);
    DWORD returned = 0;
    if (!Call(h, kTagTypes, &inout, sizeof inout, answer.data(), capacity, &returned))
        return Failed();
    return DecodeTagTypes(answer.data(), returned, inout, capacity, codes);
}

int ScanTags(HANDLE h, uint32_t maximum, std::vector<TagId>* tags)
{
    if (!h || !tags || maximum == 0)
        return 3;
    uint32_t inout = maximum;
    // Room for the maximum number of 32-byte identifiers. With a maximum of 10 that is 320 bytes;
    // two tags found leave 2 in inout and 64 in returned.
    std::vector<uint8_t> answer(static_cast<size_t>(maximum) * kTagIdBytes, 0);
    DWORD returned = 0;
    if (!Call(h, kScan, &inout, sizeof inout, answer.data(), static_cast<DWORD>(answer.size()), &returned))
        return Failed();
    return DecodeScan(answer.data(), returned, inout, maximum, tags);
}

int QueryBlockLayout(HANDLE h, const TagId& tag, uint32_t* count, uint32_t* size)
{
    if (!h || (!count && !size))
        return 3;
    uint8_t id[kTagIdBytes];
    EncodeTagId(tag.type, tag.uid, id);
    uint32_t answer[2] = {};
    DWORD returned = 0;
    if (!Call(h, kLayout, id, sizeof id, answer, sizeof answer, &returned))
        return Failed();
    // Both words, the block count and then the block size, must arrive before either output is
    // touched.
    if (returned != sizeof answer)
        return 20;
    if (count)
        *count = answer[0];
    if (size)
        *size = answer[1];
    return 0;
}

int ReadTagBlock(HANDLE h, const TagId& tag, uint32_t index, uint8_t* data, uint32_t size, uint32_t* locked)
{
    if (!h || !data || size == 0)
        return 3;
    // The 44 bytes hold the tag identifier at 0, the block index at 32, the wish for the lock
    // state at 36 and the driver's answer to it at 40.
    uint8_t request[kBlockRequestBytes] = {};
    EncodeTagId(tag.type, tag.uid, request);
    const uint32_t want = locked ? 1 : 0;
    std::memcpy(request + 32, &index, 4);
    std::memcpy(request + 36, &want, 4);
    std::memset(data, 0, size);
    DWORD returned = 0;
    if (!Call(h, kRead, request, sizeof request, data, size, &returned))
        return Failed();
    // The size must be the tag's whole block: a different byte count gives 20, although data may
    // already have been changed.
    if (returned != size)
        return 20;
    // The lock state comes back inside the request buffer, not with the block's data.
    if (locked)
        std::memcpy(locked, request + 40, 4);
    return 0;
}

int WriteTagBlock(HANDLE h, const TagId& tag, uint32_t index, const uint8_t* data, uint32_t size)
{
    if (!h || !data || size == 0)
        return 3;
    uint8_t request[kBlockIndexBytes] = {};
    EncodeTagId(tag.type, tag.uid, request);
    std::memcpy(request + 32, &index, 4);
    DWORD returned = 0;
    // The block's data travels in the output buffer, as the driver wants it.
    if (!Call(h, kWrite, request, sizeof request, const_cast<uint8_t*>(data), size, &returned))
        return Failed();
    return 0;
}

int LockTagBlock(HANDLE h, const TagId& tag, uint32_t index)
{
    if (!h)
        return 3;
    uint8_t request[kBlockIndexBytes] = {};
    EncodeTagId(tag.type, tag.uid, request);
    std::memcpy(request + 32, &index, 4);
    DWORD returned = 0;
    if (!Call(h, kLock, request, sizeof request, nullptr, 0, &returned))
        return Failed();
    return 0;
}

int StartTriggerNotifications(HANDLE h, HWND window, UINT first, UINT second)
{
    // The window must exist when notifications start, and neither message number may be 0, which
    // is WM_NULL.
    if (!h || !window || !IsWindow(window) || first == 0 || second == 0)
        return 3;
    uint32_t record[3] = {static_cast<uint32_t>(window), first, second};
    DWORD returned = 0;
    if (!Call(h, kTriggerOn, record, sizeof record, nullptr, 0, &returned))
        return Failed();
    return 0;
}

int StopTriggerNotifications(HANDLE h)
{
    if (!h)
        return 0;
    DWORD returned = 0;
    return DeviceIoControl(h, kTriggerOff, nullptr, 0, nullptr, 0, &returned, nullptr);
}

}  // namespace ovtsdk::rfid
