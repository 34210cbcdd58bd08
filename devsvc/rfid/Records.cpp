/*
 * Converts between the reader driver's byte records and the types used by the rest of the RFID
 * code. The decoders check the driver's counts and lengths before writing any output, so a
 * rejected answer leaves the caller's data as it was. Numbers are copied as they lie, which relies
 * on a little-endian processor.
 */
#include "devsvc/rfid/Records.h"

#include "devsvc/common/WireText.h"

#include <algorithm>
#include <cstring>

namespace ovtsdk::rfid {

void EncodeTagId(uint8_t type, const std::vector<uint8_t>& uid, uint8_t* out)
{
    // Clearing first leaves byte 2 and the tail zero. An 8-byte UID of type 1 becomes 01 08 00,
    // the UID, then 21 zeros; a UID over 28 bytes is cut.
    std::memset(out, 0, kTagIdBytes);
    out[0] = type;
    const size_t n = std::min(uid.size(), kUidMax);
    out[1] = static_cast<uint8_t>(n);
    std::memcpy(out + 3, uid.data(), n);
}

int DecodeScan(const uint8_t* answer, size_t returned, uint32_t count, uint32_t maximum, std::vector<TagId>* tags)
{
    // The product is 64-bit, so a huge count cannot wrap into a match. No tags with no bytes is a
    // valid, empty scan.
    if (count > maximum || static_cast<uint64_t>(count) * kTagIdBytes != returned || (count && !answer))
        return 20;
    std::vector<TagId> out;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* id = answer + static_cast<size_t>(i) * kTagIdBytes;
        if (id[1] > kUidMax)
            return 20;
        out.push_back({id[0], std::vector<uint8_t>(id + 3, id + 3 + id[1])});
    }
    *tags = std::move(out);
    return 0;
}

int DecodeTagTypes(const uint8_t* answer, size_t returned, uint32_t count, uint32_t capacity,
                   std::vector<uint8_t>* codes)
{
    // Each code is one byte, so count and bytes must be equal. Unlike a scan, an empty list is
    // refused.
    if (count == 0 || count > capacity || count != returned || !answer)
        return 20;
    codes->assign(answer, answer + count);
    return 0;
}

int DecodeReaderInfo(const uint8_t* answer, size_t returned, ReaderInfo* info)
{
    if (returned != kReaderInfoBytes || !answer)
        return 20;
    info->manufacturer = DecodeWideText(answer, 128, 64);
    std::memcpy(&info->major, answer + 128, 4);
    std::memcpy(&info->minor, answer + 132, 4);
    return 0;
}

int PutReaderName(uint8_t* record, const std::wstring& name)
{
    // Nine characters fill 18 of the field's 20 bytes, leaving the last two as the terminator.
    if (name.empty() || name.size() >= kReaderNameChars)
        return 3;
    std::memset(record + 4, 0, kReaderNameChars * 2);
    for (size_t i = 0; i < name.size(); i++) {
        record[4 + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        record[5 + 2 * i] = static_cast<uint8_t>((name[i] >> 8) & 0xFF);
    }
    return 0;
}

std::wstring ReaderName(const uint8_t* record) { return DecodeWideText(record + 4, kReaderNameChars * 2, kReaderNameChars); }

}  // namespace ovtsdk::rfid
