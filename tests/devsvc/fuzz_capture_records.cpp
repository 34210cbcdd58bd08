// What the capture drivers answer, fed to each family's record readers: scan
// data, setting names, trigger lists, the imager's names, device announcements,
// the RFID reader's scans, tag types, reader information and reader records.
// Nothing read may lie outside the answer.
#include "devsvc/common/WireText.h"
#include "devsvc/imaging/Records.h"
#include "devsvc/rfid/Records.h"
#include "devsvc/scanner/Records.h"
#include "devsvc/trigger/Records.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 7;
    data++;
    size--;
    // An exact-size copy, so a sanitizer sees any read past the answer.
    std::vector<uint8_t> answer(data, data + size);
    const uint8_t* p = answer.empty() ? nullptr : answer.data();
    if (mode == 0) {
        const std::wstring text = ovtsdk::scanner::DecodeScanData(p, size);
        if (text.size() > size / 2)
            std::abort();
        ovtsdk::scanner::SymbologyName(size ? data[0] : 0);
        return 0;
    }
    if (mode == 1) {
        if (ovtsdk::scanner::DecodeSettingName(p, size).size() > ovtsdk::scanner::kSettingNameMax)
            std::abort();
        return 0;
    }
    if (mode == 3) {
        if (ovtsdk::DecodeWideText(p, size, ovtsdk::imaging::kFileNameMax).size() > ovtsdk::imaging::kFileNameMax)
            std::abort();
        return 0;
    }
    if (mode == 4) {
        const auto a = ovtsdk::DecodeAnnouncement(p, size);
        if (a && (size < kDevDetailHeaderBytes || a->name.size() * sizeof(wchar_t) > size - kDevDetailHeaderBytes))
            std::abort();
        return 0;
    }
    if (mode == 5 && size >= 2) {
        // The first two bytes play the counts the driver writes into the input word.
        using namespace ovtsdk::rfid;
        std::vector<TagId> tags;
        if (DecodeScan(p + 2, size - 2, data[0], 10, &tags) == 0)
            for (const auto& t : tags)
                if (t.uid.size() > kUidMax || tags.size() > 10)
                    std::abort();
        std::vector<uint8_t> codes;
        if (DecodeTagTypes(p + 2, size - 2, data[1], 30, &codes) == 0 && codes.size() > 30)
            std::abort();
        ReaderInfo info;
        if (DecodeReaderInfo(p, size, &info) == 0 && info.manufacturer.size() > 64)
            std::abort();
        return 0;
    }
    if (mode == 6) {
        uint8_t record[ovtsdk::rfid::kReaderRecordBytes] = {};
        std::memcpy(record, data, std::min(size, sizeof record));
        if (ovtsdk::rfid::ReaderName(record).size() > ovtsdk::rfid::kReaderNameChars)
            std::abort();
        std::wstring name;
        for (size_t i = 0; i < size && i < 12; i++)
            name.push_back(static_cast<wchar_t>(data[i] | 1));
        if (ovtsdk::rfid::PutReaderName(record, name) == 0 && ovtsdk::rfid::ReaderName(record) != name)
            std::abort();
        return 0;
    }
    const size_t chars = size / sizeof(wchar_t);
    std::vector<wchar_t> list(chars);
    if (chars)
        std::memcpy(list.data(), data, chars * sizeof(wchar_t));
    const uint32_t count = size ? data[0] : 0;
    const auto names = ovtsdk::trigger::ParseList(chars ? list.data() : nullptr, chars, count);
    size_t total = 0;
    for (const auto& n : names)
        total += n.size() + 1;
    if (names.size() > count || total > chars + 1)
        std::abort();
    return 0;
}
