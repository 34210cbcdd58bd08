/*
 * Expands a wide printf-style format into a std::wstring, converting the arguments according to
 * the device's size rules. FormatWArgs packs its "..." into a va_list for FormatWV, which copies
 * literal runs and hands each directive to ParseDirective. Numbers are fetched at the size the
 * directive names, widened, and printed by snprintf from a rebuilt narrow directive; text and
 * characters are padded here without the C library. Arguments are consumed strictly left to right,
 * so a '*' width or precision must be read before the value it belongs to.
 */
#include "platform/base/Format.h"

#include "platform/base/Text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace {

// snprintf must see the C locale whatever a library may have set process-wide,
// so numbers always use '.'.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // Created once, on first use, and kept for the life of the program, so a scope costs only
        // two uselocale calls.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // uselocale switches the calling thread only; other threads keep their locale while this
        // one formats.
        previous_ = uselocale(cLocale);
    }
    ~CLocaleScope() { uselocale(previous_); }

private:
    locale_t previous_;
};

// For numbers Long reads the same 32 bits as Default. Long and Wide matter to %C and %S, which
// they turn from narrow to wide.
enum class Size { Default, Char, Short, Long, LongLong, SizeT, LongDouble, Wide };

// One parsed directive. A width or precision of -1 means it was not given, which differs from 0:
// "%.0s" prints no text, "%s" prints it all.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    wchar_t conversion = 0;
    bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

void AppendAscii(std::wstring& out, const char* text, size_t length)
{
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // huge wchar_t.
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
}

// Precision cuts first, then width pads what is left: "abc" with width 5 and precision 2 gives
// three blanks and "ab". Padding is blank even when the '0' flag is set, and both numbers count
// wchar_t units.
void AppendPadded(std::wstring& out, std::wstring_view text, const Directive& directive)
{
    if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision))
        text = text.substr(0, static_cast<size_t>(directive.precision));
    const size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > text.size()
                           ? static_cast<size_t>(directive.width) - text.size()
                           : 0;
    if (!directive.leftAlign())
        out.append(pad, L' ');
    out.append(text);
    if (directive.leftAlign())
        out.append(pad, L' ');
}

// Rebuilds the directive for snprintf with the size prefix of the value actually passed, not the
// one in the caller's format. Flags "-", width 8, precision 2 and 'f' give "%-8.2f".
std::string NarrowDirective(const Directive& directive, const char* length, char conversion)
{
    std::string f(1, '%');
    f.append(directive.flags);
    if (directive.width >= 0)
        f.append(std::to_string(directive.width));
    if (directive.precision >= 0) {
        f.push_back('.');
        f.append(std::to_string(directive.precision));
    }
    f += length;
    f += conversion;
    return f;
}

// snprintf returns the full length even when it had to cut, so the first try also measures. With a
// width of 200, n is 200, the stack buffer is too small and a second pass fills 201 bytes, the
// last one for the terminator. T must match the length prefix and conversion.
template <typename T>
void AppendNumber(std::wstring& out, const Directive& directive, const char* length, char conversion, T value)
{
    const std::string f = NarrowDirective(directive, length, conversion);
    char small[128];
    const int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        AppendAscii(out, small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    AppendAscii(out, big.data(), static_cast<size_t>(n));
}

// Types narrower than int arrive promoted, so they are read as int and then cut: %hhd with 300
// prints 44 (300 - 256). Reading the wrong size here would also misplace every argument after it.
long long SignedArg(Size size, va_list& args)
{
    switch (size) {
    case Size::Char: return static_cast<signed char>(va_arg(args, int));
    case Size::Short: return static_cast<short>(va_arg(args, int));
    case Size::LongLong: return va_arg(args, long long);
    case Size::SizeT: return va_arg(args, ptrdiff_t);
    default: return va_arg(args, int); // 'l' is 32 bits, as on the device
    }
}

// The 32-bit read happens before widening, so %x or %lx of -1 prints ffffffff and not sixteen
// digits.
unsigned long long UnsignedArg(Size size, va_list& args)
{
    switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Size::Short: return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Size::LongLong: return va_arg(args, unsigned long long);
    case Size::SizeT: return va_arg(args, size_t);
    default: return va_arg(args, unsigned int);
    }
}

// Reads flags, width, precision and size after '%'; p is left on the conversion.
void ParseDirective(const wchar_t*& p, Directive& directive, va_list& args)
{
    // Leading zeros are taken here as flags, so "%05d" gives the flag '0' and the width 5.
    while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0')
        directive.flags.push_back(static_cast<char>(*p++));
    if (*p == L'*') {
        ++p;
        int w = va_arg(args, int);
        // A negative '*' width means left alignment: -8 acts like "%-8".
        if (w < 0) {
            directive.flags.push_back('-');
            w = -w;
        }
        directive.width = w;
    } else {
        while (*p >= L'0' && *p <= L'9') {
            // The first digit replaces the -1 marker by 0 before adding. Clamping after each digit
            // keeps the next multiplication by ten far inside int.
            directive.width = (directive.width < 0 ? 0 : directive.width) * 10 + (*p++ - L'0');
            if (directive.width > 100000)
                directive.width = 100000;
        }
    }
    if (*p == L'.') {
        ++p;
        // A point without digits means precision 0, so "%.f" prints 3.7 as 4.
        directive.precision = 0;
        if (*p == L'*') {
            ++p;
            const int prec = va_arg(args, int);
            // A negative '*' precision counts as not given.
            directive.precision = prec < 0 ? -1 : prec;
        } else {
            while (*p >= L'0' && *p <= L'9') {
                directive.precision = directive.precision * 10 + (*p++ - L'0');
                if (directive.precision > 100000)
                    directive.precision = 100000;
            }
        }
    }
    // Longer prefixes must be tested before their first letter alone. Otherwise "%I64d" would
    // match the bare 'I' and leave '6' as the conversion, and "hh" would be taken for 'h'.
    if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        directive.size = Size::LongLong, p += 3;
    } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
        directive.size = Size::Default, p += 3;
    } else if (p[0] == L'h' && p[1] == L'h') {
        directive.size = Size::Char, p += 2;
    } else if (p[0] == L'l' && p[1] == L'l') {
        directive.size = Size::LongLong, p += 2;
    } else if (*p == L'h') {
        directive.size = Size::Short, ++p;
    } else if (*p == L'l') {
        directive.size = Size::Long, ++p;
    } else if (*p == L'w') {
        directive.size = Size::Wide, ++p;
    } else if (*p == L'L') {
        directive.size = Size::LongDouble, ++p;
    } else if (*p == L'z' || *p == L't' || *p == L'I') {
        directive.size = Size::SizeT, ++p;
    } else if (*p == L'j') {
        directive.size = Size::LongLong, ++p;
    }
    // This is 0 when the format ends inside the directive; the caller must then not step past p.
    directive.conversion = *p;
}

} // namespace

// Works through the format once, left to right. A null format gives an empty string.
std::wstring FormatWV(const wchar_t* fmt, va_list argsIn)
{
    std::wstring out;
    if (fmt == nullptr)
        return out;
    CLocaleScope cLocale;
    va_list args;
    // The copy leaves the caller's list unread. It is also a true va_list object that the helpers
    // can take by reference, while the parameter may have decayed to a pointer on some platforms.
    va_copy(args, argsIn);
    for (const wchar_t* p = fmt; *p;) {
        if (*p != L'%') {
            const wchar_t* next = std::wcschr(p, L'%');
            const size_t n = next ? static_cast<size_t>(next - p) : std::wcslen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const wchar_t* start = p++;
        // Only an immediate "%%" is an escape; "%5%" reaches the default case and is copied whole.
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        Directive directive;
        ParseDirective(p, directive, args);
        const wchar_t c = directive.conversion;
        switch (c) {
        case L'd':
        case L'i':
            AppendNumber(out, directive, "ll", 'd', SignedArg(directive.size, args));
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            AppendNumber(out, directive, "ll", static_cast<char>(c), UnsignedArg(directive.size, args));
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            // A float arrives promoted to double, so only 'L' needs another read.
            if (directive.size == Size::LongDouble)
                AppendNumber(out, directive, "L", static_cast<char>(c), va_arg(args, long double));
            else
                AppendNumber(out, directive, "", static_cast<char>(c), va_arg(args, double));
            break;
        case L'p': {
            Directive hex = directive;
            // Pointers print as zero-filled upper-case hex without "0x", two digits per byte:
            // 0x1234 becomes 0000000000001234 where pointers have 8 bytes. Any width in the format
            // is replaced.
            hex.flags += "0";
            hex.width = static_cast<int>(2 * sizeof(void*));
            AppendNumber(out, hex, "ll", 'X',
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
            break;
        }
        case L'c':
        case L'C': {
            const int value = va_arg(args, int);
            // %C is narrow unless 'l' or 'w' is given, %c is wide unless 'h' is given. The string
            // case below follows the same rule.
            const bool narrow = (c == L'C' && directive.size != Size::Long && directive.size != Size::Wide)
                                || (c == L'c' && directive.size == Size::Short);
            wchar_t ch;
            if (narrow) {
                const char byte = static_cast<char>(value);
                const std::wstring w = MbToWide(std::string_view(&byte, 1));
                // A byte that converts to nothing still fills its place, as '?'.
                ch = w.empty() ? L'?' : w[0];
            } else {
                ch = static_cast<wchar_t>(value);
            }
            Directive noPrecision = directive;
            // A precision of 0 would otherwise cut away the character itself.
            noPrecision.precision = -1;
            AppendPadded(out, std::wstring_view(&ch, 1), noPrecision);
            break;
        }
        case L's':
        case L'S': {
            const bool narrow = (c == L'S' && directive.size != Size::Long && directive.size != Size::Wide)
                                || (c == L's' && directive.size == Size::Short);
            if (narrow) {
                const char* s = va_arg(args, const char*);
                if (s == nullptr) {
                    // The placeholder obeys precision too: "%.3s" with null prints "(nu".
                    AppendPadded(out, L"(null)", directive);
                } else {
                    // Precision counts bytes of the narrow text, as for the C library.
                    size_t n = 0;
                    while (s[n] && (directive.precision < 0 || n < static_cast<size_t>(directive.precision)))
                        ++n;
                    Directive noPrecision = directive;
                    // The cut was made in bytes above, so the converted text must not be cut again
                    // by the same number.
                    noPrecision.precision = -1;
                    AppendPadded(out, MbToWide(std::string_view(s, n)), noPrecision);
                }
            } else {
                // The view measures up to the terminator before precision applies, so wide text
                // must be terminated even when a precision is given.
                const wchar_t* s = va_arg(args, const wchar_t*);
                AppendPadded(out, s ? std::wstring_view(s) : std::wstring_view(L"(null)"), directive);
            }
            break;
        }
        default:
            // Unknown or unsupported (%n included): copied as it stands, no argument taken.
            if (c == 0) {
                // The format ended inside a directive: the rest is copied from its '%', so "50%"
                // prints as "50%".
                out.append(start);
                va_end(args);
                return out;
            }
            // p still stands on the conversion, hence the + 1: "%5y" copies three characters.
            out.append(start, static_cast<size_t>(p + 1 - start));
            break;
        }
        // Steps over the conversion character; the literal and "%%" branches have already advanced
        // p themselves.
        ++p;
    }
    va_end(args);
    return out;
}

std::wstring FormatWArgs(const wchar_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::wstring result = FormatWV(fmt, args);
    va_end(args);
    return result;
}
