// Text conversions. Wide strings inside the program; "multibyte" text is always
// code page 936 (GBK), whatever the UI language or the host locale, so switching
// the language never changes how a file reads. setlocale is never consulted.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_GBK = 936;
inline constexpr UINT CP_UTF8 = 65001;

// GBK <-> wide. A wide character GBK cannot hold becomes '?'; an invalid or
// truncated GBK sequence becomes one '?' per bad byte.
std::string WideToMb(std::wstring_view text);
std::wstring MbToWide(std::string_view bytes);

// Win32 semantics: codePage CP_ACP/CP_OEMCP/936 mean GBK, CP_UTF8 means UTF-8
// (others fail with ERROR_INVALID_PARAMETER). srcLen -1 = zero-terminated input,
// terminator included in the count; otherwise exactly srcLen units. dst null or
// dstSize 0 returns the size needed. A too-small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and returns 0. defaultChar replaces the '?' for
// unmappable characters; *usedDefault reports whether any replacement happened.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst, int dstSize,
                        const char* defaultChar = nullptr, BOOL* usedDefault = nullptr);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst, int dstSize);

// UTF-8 <-> wide, for host file names. Invalid UTF-8 (or a surrogate / out-of-range
// wide value) becomes U+FFFD / '?' in the lenient forms; the strict form reports it.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view bytes);
bool Utf8ToWideStrict(std::string_view bytes, std::wstring& out);

// UTF-16 records of the device library (char16_t, never -fshort-wchar).
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// Simple Unicode case folding for names (file names, registry keys, CompareNoCase).
wchar_t FoldCase(wchar_t c);
wchar_t ToUpperChar(wchar_t c);
wchar_t ToLowerChar(wchar_t c);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
