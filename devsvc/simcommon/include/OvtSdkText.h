// Wide text in the fixed-size records shared between the device library and the
// common library: UTF-16 code units, zero-terminated inside their field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ovtsdktext {

// Writes text into a field of cap units: at most cap - 1 units (never half of a
// surrogate pair), the rest zero-filled. Returns false when the text was cut.
inline bool ToField(std::wstring_view text, char16_t* field, size_t cap)
{
    size_t n = 0;
    bool whole = true;
    for (wchar_t c : text) {
        const auto v = static_cast<char32_t>(c);
        const size_t need = v > 0xFFFF ? 2 : 1;
        if (n + need > cap - 1) {
            whole = false;
            break;
        }
        if (v > 0xFFFF) {
            field[n++] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
            field[n++] = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            field[n++] = static_cast<char16_t>(v);
        }
    }
    for (size_t i = n; i < cap; i++)
        field[i] = 0;
    return whole;
}

// Reads a field of cap units up to its first zero, never past the field.
inline std::wstring FromField(const char16_t* field, size_t cap)
{
    std::wstring out;
    for (size_t i = 0; i < cap && field[i]; i++) {
        const char16_t c = field[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < cap && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
            out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00));
            i++;
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

// The whole text, for calls that take a zero-terminated string of any length.
inline std::u16string ToUtf16(std::wstring_view text)
{
    std::u16string out;
    for (wchar_t c : text) {
        const auto v = static_cast<char32_t>(c);
        if (v > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(v);
        }
    }
    return out;
}

template <size_t N>
bool ToField(std::wstring_view text, char16_t (&field)[N])
{
    return ToField(text, field, N);
}
template <size_t N>
std::wstring FromField(const char16_t (&field)[N])
{
    return FromField(field, N);
}

}  // namespace ovtsdktext
