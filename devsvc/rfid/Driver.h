// The RFID reader drivers, reached only by requests on an open handle; every
// operation returns a status (0 done, 1 no queue or notification, 3 missing
// argument, 4 no reader, 12 failed without a reason, 15 cannot open, 20 a record
// that does not add up, else the driver's error).
#pragma once

#include "devsvc/rfid/Records.h"
#include "platform/base/WinTypes.h"
#include "platform/device/DeviceBus.h"

#include <cstdint>
#include <vector>

namespace ovtsdk::rfid {

inline constexpr GUID kReaderClass = {0xFF4456D2, 0xD1F9, 0x42C4, {0x96, 0x98, 0x11, 0x64, 0x97, 0x14, 0xEE, 0x6C}};
inline constexpr UINT kTriggerFirst = 15000;
inline constexpr UINT kTriggerSecond = 15001;

using ReaderRecord = uint8_t[kReaderRecordBytes];

int QueryReader(const std::wstring& name, uint8_t* record);
int DiscoverRfidReaders(uint32_t maximum, std::vector<std::vector<uint8_t>>* records);
int OpenReader(const uint8_t* record, HANDLE* handle);
void CloseReader(HANDLE handle);

int ReadReaderInfo(HANDLE h, ReaderInfo* info);
int ListTagTypes(HANDLE h, uint32_t capacity, std::vector<uint8_t>* codes);
int ScanTags(HANDLE h, uint32_t maximum, std::vector<TagId>* tags);
// Either output may be null, not both.
int QueryBlockLayout(HANDLE h, const TagId& tag, uint32_t* count, uint32_t* size);
// 'locked' is written only when the read succeeded.
int ReadTagBlock(HANDLE h, const TagId& tag, uint32_t index, uint8_t* data, uint32_t size, uint32_t* locked);
int WriteTagBlock(HANDLE h, const TagId& tag, uint32_t index, const uint8_t* data, uint32_t size);
int LockTagBlock(HANDLE h, const TagId& tag, uint32_t index);
int StartTriggerNotifications(HANDLE h, HWND window, UINT first, UINT second);
int StopTriggerNotifications(HANDLE h);

}  // namespace ovtsdk::rfid
