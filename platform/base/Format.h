// printf-style formatting with the device's conventions, and locale-independent
// number parsing.
//
// In a wide format %s and %c take wide arguments (const wchar_t*, wchar_t passed
// as int), %S and %C narrow ones (const char* in GBK, char). Numbers always use
// '.'. Supported: flags "-+ #0", width, precision, '*', sizes h hh l ll I64 I32 z,
// conversions d i u x X o c C s S f F e E g G p %%. A null string argument prints
// "(null)". An unknown conversion is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

std::wstring FormatWV(const wchar_t* fmt, va_list args);
std::wstring FormatWArgs(const wchar_t* fmt, ...);

// Only numbers, characters, enums and pointers travel through "..."; passing a
// std::wstring (instead of its c_str()) is caught here at compile time.
template <typename... Args>
std::wstring FormatW(const wchar_t* fmt, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_enum_v<Args> || std::is_pointer_v<Args>
                    || std::is_null_pointer_v<Args>) && ...),
                  "FormatW takes numbers, characters and C strings: pass text.c_str()");
    return FormatWArgs(fmt, args...);
}

// CRT number helpers, all independent of the host locale.
// _wtoi/_wtof: leading blanks, then as much of a number as there is; 0 if none.
int32_t _wtoi(const wchar_t* text);
double _wtof(const wchar_t* text);
// Narrow counterparts of the above.
int32_t AtoI(const char* text);
double AtoF(const char* text);

// wcstol/wcstod semantics: *end (if given) points past the parsed text, or at
// text when nothing parsed. WcsToL clamps to the 32-bit range like the device's
// 32-bit long. base 0 accepts 0x and leading-0 octal, as wcstol does.
int32_t WcsToL(const wchar_t* text, const wchar_t** end, int base = 10);
double WcsToD(const wchar_t* text, const wchar_t** end);

// Whole-text parsing with a "did it parse" result: leading and trailing blanks
// are allowed, anything else (empty, trailing garbage, out of range) gives nullopt.
std::optional<int32_t> ParseInt32(std::wstring_view text);
std::optional<int64_t> ParseInt64(std::wstring_view text);
std::optional<double> ParseDouble(std::wstring_view text);

// A number as a person types it: leading blanks, then a decimal number (sign,
// digits, point, exponent); `length` counts what was read, blanks included.
// kNotFinite: the number overflows a double, or the text spells an infinity
// or NaN ("inf", "-Infinity", "nan"), which the C library would read as one.
// The one check every numeric entry makes before anything is stored.
struct TypedNumber {
    enum Kind { kNone, kNumber, kNotFinite };
    Kind kind = kNone;
    double value = 0;
    size_t length = 0;
};
TypedNumber ReadTypedNumber(std::wstring_view text);
