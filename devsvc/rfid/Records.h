// The RFID reader driver's records, fixed-size and little-endian, built and read
// within their bounds. Statuses: 0 done, 3 bad argument, 20 a record that does not
// add up (a count beyond the maximum, a byte count that disagrees, a UID longer
// than its field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovtsdk::rfid {

inline constexpr size_t kReaderRecordBytes = 24;
inline constexpr size_t kReaderNameChars = 10;  // the field at offset 4, terminator included
inline constexpr size_t kReaderInfoBytes = 152;
inline constexpr size_t kTagIdBytes = 32;
inline constexpr size_t kUidMax = 28;
inline constexpr size_t kBlockRequestBytes = 44;
inline constexpr size_t kBlockIndexBytes = 36;

struct TagId {
    uint8_t type = 0;
    std::vector<uint8_t> uid;
};

// The 32-byte identifier sent with every tag request.
void EncodeTagId(uint8_t type, const std::vector<uint8_t>& uid, uint8_t* out);

// A scan answer: 'count' identifiers as the driver wrote the number, 'returned' bytes.
int DecodeScan(const uint8_t* answer, size_t returned, uint32_t count, uint32_t maximum, std::vector<TagId>* tags);

// A tag-type list: 'count' codes as written into the input word, 'returned' bytes of 'capacity'.
int DecodeTagTypes(const uint8_t* answer, size_t returned, uint32_t count, uint32_t capacity,
                   std::vector<uint8_t>* codes);

struct ReaderInfo {
    std::wstring manufacturer;
    uint32_t major = 0;
    uint32_t minor = 0;
};
int DecodeReaderInfo(const uint8_t* answer, size_t returned, ReaderInfo* info);

// Puts the announced device name over offset 4: at most 9 characters, the rest of
// the field zero. 3 for an empty name or one of 10 characters or more.
int PutReaderName(uint8_t* record, const std::wstring& name);
// The device name at offset 4, up to its first zero within the field.
std::wstring ReaderName(const uint8_t* record);

}  // namespace ovtsdk::rfid
