/*
 * Turns raw bytes into text and announcements. Both decoders settle how many characters fit before
 * reading any, then stop early at a zero, so a missing terminator is harmless.
 */
#include "devsvc/common/WireText.h"

#include <algorithm>
#include <cstring>

namespace ovtsdk {

std::wstring DecodeWideText(const uint8_t* answer, size_t size, size_t maxChars)
{
    std::wstring text;
    if (!answer)
        return text;
    const size_t chars = std::min(size / 2, maxChars);
    // An odd last byte is dropped: 7 bytes with maxChars 10 give 3 characters.
    for (size_t i = 0; i < chars; i++) {
        const wchar_t c = static_cast<wchar_t>(answer[2 * i] | answer[2 * i + 1] << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::optional<Announcement> DecodeAnnouncement(const uint8_t* record, size_t size)
{
    if (!record || size < kDevDetailHeaderBytes)
        return std::nullopt;
    DEVDETAIL head;
    std::memcpy(static_cast<void*>(&head), record, kDevDetailHeaderBytes);
    // The negative test comes first, since the cast would turn -1 into a huge size. The
    // subtraction cannot wrap because shorter records were refused above.
    if (head.cbName < 0 || static_cast<size_t>(head.cbName) > size - kDevDetailHeaderBytes)
        return std::nullopt;
    Announcement a;
    a.devClass = head.guidDevClass;
    a.attached = head.fAttached != FALSE;
    const size_t chars = static_cast<size_t>(head.cbName) / sizeof(wchar_t);
    const uint8_t* name = record + kDevDetailHeaderBytes;
    for (size_t i = 0; i < chars; i++) {
        wchar_t c;
        std::memcpy(&c, name + i * sizeof(wchar_t), sizeof c);
        if (c == 0)
            break;
        a.name.push_back(c);
    }
    return a;
}

}  // namespace ovtsdk
