/*
 * Converts between the program's wide strings, where one wchar_t holds a whole code point, and
 * GBK, UTF-8 and UTF-16. GBK goes through iconv, with a plain copy for the leading ASCII; UTF-8
 * and UTF-16 are coded by hand here. The two Win32-style functions check their arguments, choose a
 * converter by code page, build the complete result in a string and let CopyOut apply the buffer
 * rules. Bad input does not stop a conversion but is replaced and stepped over, except in
 * Utf8ToWideStrict, which gives up at the first bad sequence.
 */
#include "platform/base/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace {

// One pair of iconv descriptors per thread: conversions run on every line of
// every text file, and iconv_open is far too slow to call each time.
class GbkConverters {
public:
    // Throws when either direction is unavailable, so a converter pair that exists can be used
    // without further checks.
    GbkConverters()
    {
        toGbk_ = iconv_open("CP936", "WCHAR_T");
        fromGbk_ = iconv_open("WCHAR_T", "CP936");
        if (toGbk_ == reinterpret_cast<iconv_t>(-1) || fromGbk_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP936 converter");
    }
    ~GbkConverters()
    {
        iconv_close(toGbk_);
        iconv_close(fromGbk_);
    }
    iconv_t ToGbk() { return Reset(toGbk_); }
    iconv_t FromGbk() { return Reset(fromGbk_); }

private:
    // A call with null buffers puts the descriptor back in its initial state, so nothing left by
    // an earlier conversion that stopped half-way leaks into the next one.
    static iconv_t Reset(iconv_t cd)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }
    iconv_t toGbk_;
    iconv_t fromGbk_;
};

GbkConverters& Converters()
{
    // Built on a thread's first use, which is its first text with a non-ASCII character. A
    // descriptor carries conversion state, so two threads must not work on the same one at once.
    thread_local GbkConverters converters;
    return converters;
}

size_t AsciiPrefixLength(std::wstring_view text)
{
    size_t i = 0;
    // The cast to unsigned keeps a negative wchar_t from passing as ASCII.
    while (i < text.size() && static_cast<uint32_t>(text[i]) < 0x80)
        ++i;
    return i;
}

// Stopping at the first high byte matters for GBK: the second byte of a pair can itself lie below
// 0x80, so ASCII-looking bytes after that point may be half of a character.
size_t AsciiPrefixLength(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Sets *replaced to true on a replacement but never to false, so the caller must initialise it.
// Pure ASCII returns before any converter is needed.
std::string WideToGbk(std::wstring_view text, char replacement, bool* replaced)
{
    std::string out;
    const size_t ascii = AsciiPrefixLength(text);
    // One byte for each ASCII character and two for each later one: 10 characters with 4 leading
    // ASCII reserve 10 + 6 + 4 = 20.
    out.reserve(text.size() + (text.size() - ascii) + 4);
    for (size_t i = 0; i < ascii; ++i)
        out.push_back(static_cast<char>(text[i]));
    if (ascii == text.size())
        return out;

    iconv_t cd = Converters().ToGbk();
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data() + ascii));
    size_t inLeft = (text.size() - ascii) * sizeof(wchar_t);
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // What was converted before an error is kept first, so that the replacement lands in its
        // right place.
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1)) {
            // The buffer is merely full: iconv has already moved in and inLeft past what it
            // converted, and the next round goes on from there.
            if (errno == E2BIG)
                continue;
            // Unmappable or invalid wide value: one replacement per character.
            out.push_back(replacement);
            if (replaced)
                *replaced = true;
            in += sizeof(wchar_t);
            inLeft -= std::min(inLeft, sizeof(wchar_t));
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::wstring GbkToWide(std::string_view bytes)
{
    std::wstring out;
    const size_t ascii = AsciiPrefixLength(bytes);
    // A wide character takes at least one GBK byte, so the byte count is enough room.
    out.reserve(bytes.size());
    out.resize(ascii);
    for (size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<wchar_t>(bytes[i]);
    if (ascii == bytes.size())
        return out;

    iconv_t cd = Converters().FromGbk();
    char* in = const_cast<char*>(bytes.data() + ascii);
    size_t inLeft = bytes.size() - ascii;
    wchar_t buffer[512];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(reinterpret_cast<wchar_t*>(outPtr) - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or a truncated sequence at the end: the bad byte becomes '?'.
            out.push_back(L'?');
            // Only one byte is skipped, so the byte after a bad one gets its own chance to start a
            // character. "A" followed by a lone 0x81 gives "A?".
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

enum class CodePageKind { Gbk, Utf8, Unsupported };

CodePageKind KindOf(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case 3: // CP_THREAD_ACP
    case CP_GBK: return CodePageKind::Gbk;
    case CP_UTF8: return CodePageKind::Utf8;
    default: return CodePageKind::Unsupported;
    }
}

// Hands out the result by the Win32 rules: a size query returns the length, and a buffer that is
// too small gets nothing written rather than a cut-off text. No terminator is added; there is one
// only when the source count included it. The limit check comes first because the length is
// returned as an int.
template <typename Char>
int CopyOut(const std::basic_string<Char>& converted, Char* dst, int dstSize)
{
    if (converted.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (dst == nullptr || dstSize == 0)
        return needed;
    if (needed > dstSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), dst);
    return needed;
}

bool IsValidScalar(uint32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// c must have passed IsValidScalar; the last branch takes whatever is left as four bytes. U+4E2D
// falls in the three-byte range and becomes E4 B8 AD.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when invalid
// (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view bytes, size_t i, uint32_t& c)
{
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t len;
    // The smallest value that needs this length; anything below it is an overlong form.
    uint32_t min;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > bytes.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, and is refused. Lead bytes F5 to F7
    // pass the tests above and are caught here, their values being beyond U+10FFFF. c may have
    // been changed by then, so callers use it only when the length is not 0.
    if (c < min || !IsValidScalar(c))
        return 0;
    return len;
}

} // namespace

std::string WideToMb(std::wstring_view text) { return WideToGbk(text, '?', nullptr); }

std::wstring MbToWide(std::string_view bytes) { return GbkToWide(bytes); }

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const wchar_t* src, int srcLen, char* dst, int dstSize,
                        const char* defaultChar, BOOL* usedDefault)
{
    const CodePageKind kind = KindOf(codePage);
    // All of this is checked before src is measured, since wcslen on a null pointer would crash.
    if (kind == CodePageKind::Unsupported || src == nullptr || srcLen == 0 || srcLen < -1 || dstSize < 0
        || (dst == nullptr && dstSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The + 1 takes the terminator along as an ordinary character, so it is converted, counted and
    // copied with the rest.
    const size_t length = srcLen == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLen);
    const std::wstring_view text(src, length);
    bool replaced = false;
    std::string converted;
    if (kind == CodePageKind::Gbk)
        converted = WideToGbk(text, defaultChar ? *defaultChar : '?', &replaced);
    else
        converted = WideToUtf8(text);
    if (usedDefault)
        *usedDefault = replaced ? TRUE : FALSE;
    return CopyOut(converted, dst, dstSize);
}

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* src, int srcLen, wchar_t* dst, int dstSize)
{
    const CodePageKind kind = KindOf(codePage);
    if (kind == CodePageKind::Unsupported || src == nullptr || srcLen == 0 || srcLen < -1 || dstSize < 0
        || (dst == nullptr && dstSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t length = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    const std::string_view bytes(src, length);
    const std::wstring converted = kind == CodePageKind::Gbk ? GbkToWide(bytes) : Utf8ToWide(bytes);
    return CopyOut(converted, dst, dstSize);
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const auto c = static_cast<uint32_t>(w);
        AppendUtf8(out, IsValidScalar(c) ? c : '?');
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t c = 0;
        const size_t len = DecodeUtf8(bytes, i, c);
        if (len == 0) {
            out.push_back(L'\xFFFD');
            // Resumes at the very next byte: E4 B8 41 gives two U+FFFD, for E4 and for the stray
            // B8, and then "A".
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
            i += len;
        }
    }
    return out;
}

// On false, out still holds what was decoded before the bad sequence, so the return value must be
// checked before out is used. A properly encoded U+FFFD in the input is accepted.
bool Utf8ToWideStrict(std::string_view bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t c = 0;
        const size_t len = DecodeUtf8(bytes, i, c);
        if (len == 0)
            return false;
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return true;
}

std::u16string WideToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        if (!IsValidScalar(c))
            c = 0xFFFD;
        // Values beyond 16 bits are split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // The index is checked before the next unit is read, so a high surrogate at the very end
        // counts as unpaired. An unpaired one uses up only itself, and the unit after it is looked
        // at on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(L'\xFFFD');
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}
