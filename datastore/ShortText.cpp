/*
 * Converts between wide text and UTF-8 and picks inline or heap storage; assigning overwrites the
 * bytes without freeing, so a heap text must be released first.
 */
#include "datastore/ShortText.h"

#include "platform/base/Text.h"

std::wstring ShortText::Wide() const { return Utf8ToWide(Utf8()); }

void ShortText::Assign(std::wstring_view text)
{
    // Plain ASCII, by far the most common, goes straight in.
    if (text.size() <= kInline) {
        size_t i = 0;
        for (; i < text.size() && text[i] < 0x80; ++i) bytes_[i] = static_cast<char>(text[i]);
        if (i == text.size()) {
            SetInline(i);
            return;
        }
    }
    // Length is judged again in UTF-8: six three-byte characters make 18 bytes and go to the heap.
    AssignUtf8(WideToUtf8(text));
}

void ShortText::AssignUtf8(std::string_view utf8)
{
    if (utf8.size() <= kInline) {
        std::memcpy(bytes_, utf8.data(), utf8.size());
        SetInline(utf8.size());
        return;
    }
    HeapText h{new char[utf8.size() + 1], static_cast<uint32_t>(utf8.size())};
    std::memcpy(h.data, utf8.data(), utf8.size());
    h.data[utf8.size()] = 0;
    std::memcpy(bytes_, &h, sizeof h);
    // Must follow the copy, since on 64-bit the struct's padding covers this byte.
    bytes_[kInline] = static_cast<char>(kHeapMark);
}
