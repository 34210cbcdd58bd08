/*
 * Turns wide or narrow text into integers and doubles. ScanInteger and ScanReal do the reading:
 * each starts at the first character of a view and reports the value, a range flag and the number
 * of characters used, where 0 means no number. The C-style functions skip leading blanks, accept
 * whatever prefix parses and clamp or saturate. The Parse functions trim both ends and return
 * nullopt unless the whole text was used and the value fits. ReadTypedNumber also takes a prefix,
 * but recognises spelled-out infinities and NaNs too.
 */
#include "platform/base/Format.h"

#include <charconv>
#include <cwctype>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    // Larger than the highest base, 36, so the digit loop stops at such a character.
    return 99;
}

struct IntScan {
    int64_t value = 0;      // clamped to the int64 range
    bool overflow = false;  // beyond the int64 range
    size_t length = 0;      // characters consumed; 0 = nothing parsed
};

// Optional sign and digits in base (2..36), starting at s[0] (no blanks).
// base 0: "0x" prefix = 16, leading 0 = 8, else 10.
IntScan ScanInteger(std::wstring_view s, int base)
{
    IntScan r;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    // The prefix counts only when a hex digit follows. With base 0, "0x1F" gives 31 with length 4,
    // while "0xg" is read as the octal number 0 with length 1.
    if ((base == 0 || base == 16) && i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X')
        && i + 2 < s.size() && DigitValue(s[i + 2]) < 16) {
        i += 2;
        base = 16;
    } else if (base == 0) {
        base = (i < s.size() && s[i] == L'0') ? 8 : 10;
    }
    if (base < 2 || base > 36)
        return r;
    const size_t digitsStart = i;
    uint64_t magnitude = 0;
    // A negative number may reach 2^63, one more than a positive one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < s.size() && DigitValue(s[i]) < base; ++i) {
        const auto d = static_cast<uint64_t>(DigitValue(s[i]));
        // Testing before the multiplication keeps the unsigned arithmetic from wrapping. Once the
        // limit is hit the test stays true, so the value remains clamped while the loop still
        // consumes the remaining digits and length covers the whole number.
        if (magnitude > (limit - d) / static_cast<uint64_t>(base)) {
            r.overflow = true;
            magnitude = limit;
        } else if (!r.overflow) {
            magnitude = magnitude * static_cast<uint64_t>(base) + d;
        }
    }
    // A lone sign or an empty view ends here with length 0.
    if (i == digitsStart)
        return r;
    r.length = i;
    // 2^63 has no positive int64 counterpart to negate, so the minimum is returned directly.
    r.value = negative ? (magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                                           : -static_cast<int64_t>(magnitude))
                       : static_cast<int64_t>(magnitude);
    return r;
}

struct RealScan {
    double value = 0;
    // When set, value is a signed zero or a signed HUGE_VAL.
    bool outOfRange = false;
    size_t length = 0;
};

// The ASCII copy a number is converted from: on the stack for the short
// numbers of coordinates and records, on the heap beyond.
class AsciiNumber {
public:
    void push_back(char c)
    {
        if (size_ < sizeof small_)
            small_[size_] = c;
        else {
            // The 65th character moves the first 64 into large_, and later ones go there too.
            // data() picks the buffer by size, so a pointer from it must be fetched again after a
            // push_back.
            if (size_ == sizeof small_)
                large_.assign(small_, sizeof small_);
            large_.push_back(c);
        }
        ++size_;
    }
    void append(const char* text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            push_back(text[i]);
    }
    const char* data() const { return size_ <= sizeof small_ ? small_ : large_.data(); }
    size_t size() const { return size_; }
    char operator[](size_t i) const { return data()[i]; }

private:
    char small_[64];
    std::string large_;
    size_t size_ = 0;
};

// Decimal number: sign, digits, optional '.', digits, optional exponent.
RealScan ScanReal(std::wstring_view s)
{
    RealScan r;
    AsciiNumber ascii;
    size_t i = 0;
    // from_chars accepts no leading plus, so only a minus is copied.
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
        if (s[i] == L'-')
            ascii.push_back('-');
        ++i;
    }
    size_t digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++digits)
        ascii.push_back(static_cast<char>(s[i]));
    if (i < s.size() && s[i] == L'.') {
        ascii.push_back('.');
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++digits)
            ascii.push_back(static_cast<char>(s[i]));
    }
    // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "." and
    // "-" are not.
    if (digits == 0)
        return r;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        // Looks ahead with j and moves i only if the exponent has digits, so "2e+" is read as 2
        // with length 1.
        size_t j = i + 1;
        char exponent[24];
        size_t length = 0;
        exponent[length++] = 'e';
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) {
            negativeExponent = s[j] == L'-';
            exponent[length++] = static_cast<char>(s[j++]);
        }
        const size_t expDigits = j;
        std::string longExponent;
        for (; j < s.size() && IsDigit(s[j]); ++j) {
            // The buffer takes the first digits and longExponent the rest; appending them in that
            // order restores the full exponent.
            if (length < sizeof exponent)
                exponent[length++] = static_cast<char>(s[j]);
            else
                longExponent.push_back(static_cast<char>(s[j]));
        }
        if (j > expDigits) {
            ascii.append(exponent, length);
            ascii.append(longExponent.data(), longExponent.size());
            i = j;
        } else {
            // Clears what a minus without digits had set, as in "1e-".
            negativeExponent = false;
        }
    }
    r.length = i;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // The magnitude is converted without its sign, which is put back at the end; this way
    // saturated values and zeros get it as well.
    if (*first == '-')
        ++first;
    double magnitude = 0;
    const auto res = std::from_chars(first, last, magnitude, std::chars_format::general);
    // from_chars leaves magnitude unchanged in this case, so a value must be chosen here: "1e400"
    // becomes HUGE_VAL and "1e-400" becomes 0.
    if (res.ec == std::errc::result_out_of_range) {
        r.outOfRange = true;
        // Like strtod: huge values saturate, tiny ones become 0.
        magnitude = negativeExponent ? 0.0 : HUGE_VAL;
    }
    r.value = ascii[0] == '-' ? -magnitude : magnitude;
    return r;
}

size_t SkipBlanks(std::wstring_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t Clamp32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

std::wstring Widen(const char* text)
{
    std::wstring w;
    // Bytes are widened one by one without decoding. The unsigned cast keeps those above 0x7F from
    // turning negative, and a null pointer yields an empty string.
    for (; text && *text; ++text)
        w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
    return w;
}

// The whole text minus surrounding blanks, or empty.
std::wstring_view Core(std::wstring_view text)
{
    const size_t begin = SkipBlanks(text);
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

int32_t _wtoi(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const std::wstring_view s(text);
    const size_t skip = SkipBlanks(s);
    // Base 10 takes no prefix, so "0x10" gives 0. Text without a number gives 0 as well.
    return Clamp32(ScanInteger(s.substr(skip), 10).value);
}

double _wtof(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const std::wstring_view s(text);
    const size_t skip = SkipBlanks(s);
    return ScanReal(s.substr(skip)).value;
}

int32_t AtoI(const char* text) { return _wtoi(Widen(text).c_str()); }

double AtoF(const char* text) { return _wtof(Widen(text).c_str()); }

int32_t WcsToL(const wchar_t* text, const wchar_t** end, int base)
{
    // Set first so that a failed parse leaves end at the very start, before any blanks.
    if (end)
        *end = text;
    if (text == nullptr)
        return 0;
    const std::wstring_view s(text);
    const size_t skip = SkipBlanks(s);
    const IntScan r = ScanInteger(s.substr(skip), base);
    if (r.length == 0)
        return 0;
    // The scan began after the blanks, so they are added back: for "  42abc" in base 10, end
    // points at offset 4, the 'a'.
    if (end)
        *end = text + skip + r.length;
    return Clamp32(r.value);
}

double WcsToD(const wchar_t* text, const wchar_t** end)
{
    if (end)
        *end = text;
    if (text == nullptr)
        return 0;
    const std::wstring_view s(text);
    const size_t skip = SkipBlanks(s);
    const RealScan r = ScanReal(s.substr(skip));
    if (r.length == 0)
        return 0;
    if (end)
        *end = text + skip + r.length;
    return r.value;
}

std::optional<int64_t> ParseInt64(std::wstring_view text)
{
    const std::wstring_view core = Core(text);
    const IntScan r = ScanInteger(core, 10);
    // "12abc" fails because length 2 differs from the 5 characters of the core.
    if (r.length == 0 || r.length != core.size() || r.overflow)
        return std::nullopt;
    return r.value;
}

std::optional<int32_t> ParseInt32(std::wstring_view text)
{
    const auto v = ParseInt64(text);
    // A value that clamping would change does not fit in 32 bits.
    if (!v || *v != Clamp32(*v))
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<double> ParseDouble(std::wstring_view text)
{
    const std::wstring_view core = Core(text);
    const RealScan r = ScanReal(core);
    // Underflow is refused too, so "1e-400" gives nullopt here while ReadTypedNumber takes it as
    // zero.
    if (r.length == 0 || r.length != core.size() || r.outOfRange)
        return std::nullopt;
    return r.value;
}

TypedNumber ReadTypedNumber(std::wstring_view text)
{
    TypedNumber n;
    const size_t skip = SkipBlanks(text);
    const std::wstring_view s = text.substr(skip);
    const RealScan r = ScanReal(s);
    if (r.length > 0) {
        // An underflow is a zero, an overflow no number at all.
        const bool overflow = r.outOfRange && r.value != 0.0;
        n.kind = overflow ? TypedNumber::kNotFinite : TypedNumber::kNumber;
        n.value = r.value;
        n.length = skip + r.length;
        return n;
    }
    size_t i = 0;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        ++i;
    const auto spells = [&](std::wstring_view word) {
        // i is never past the end, so the subtraction cannot wrap.
        if (s.size() - i < word.size())
            return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (std::towlower(s[i + k]) != static_cast<wint_t>(word[k]))
                return false;
        return true;
    };
    // Only three letters are matched: "-Infinity" counts as not finite with length 4, sign
    // included.
    if (spells(L"inf") || spells(L"nan")) {
        n.kind = TypedNumber::kNotFinite;
        n.length = skip + i + 3;
    }
    return n;
}
