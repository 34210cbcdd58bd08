// CString-like helpers on plain std::wstring, with CString's index conventions:
// positions are 0-based, "not found" is -1, and Mid/Left/Right clamp out-of-range
// arguments instead of failing.
#pragma once

#include <string>
#include <string_view>

// In-place trimming of white space (space, tab, CR, LF, VT, FF) or of the given characters.
std::wstring& TrimLeft(std::wstring& s);
std::wstring& TrimRight(std::wstring& s);
std::wstring& Trim(std::wstring& s);
std::wstring& TrimLeft(std::wstring& s, std::wstring_view chars);
std::wstring& TrimRight(std::wstring& s, std::wstring_view chars);
std::wstring& Trim(std::wstring& s, std::wstring_view chars);
// Copies, for expressions.
std::wstring Trimmed(std::wstring_view s);

std::wstring& MakeUpper(std::wstring& s);
std::wstring& MakeLower(std::wstring& s);
std::wstring ToUpper(std::wstring_view s);
std::wstring ToLower(std::wstring_view s);

// <0, 0, >0 like CString::Compare / CompareNoCase (ordinal, after case folding).
int Compare(std::wstring_view a, std::wstring_view b);
int CompareNoCase(std::wstring_view a, std::wstring_view b);
// _wcsnicmp: compares at most n characters without regard to case.
int CompareNoCaseN(std::wstring_view a, std::wstring_view b, size_t n);

int Find(std::wstring_view s, wchar_t ch, int start = 0);
int Find(std::wstring_view s, std::wstring_view sub, int start = 0);
int ReverseFind(std::wstring_view s, wchar_t ch);

std::wstring Mid(std::wstring_view s, int first);
std::wstring Mid(std::wstring_view s, int first, int count);
std::wstring Left(std::wstring_view s, int count);
std::wstring Right(std::wstring_view s, int count);

// Replace every occurrence (left to right, non-overlapping); returns the count.
// An empty 'from' replaces nothing.
int Replace(std::wstring& s, std::wstring_view from, std::wstring_view to);
int Replace(std::wstring& s, wchar_t from, wchar_t to);
// Remove every occurrence of ch; returns the count.
int Remove(std::wstring& s, wchar_t ch);

// AfxExtractSubString: the index-th field of full separated by sep (0-based).
// Returns false (and an empty out) when there are fewer fields.
bool ExtractSubString(std::wstring& out, std::wstring_view full, int index, wchar_t sep = L'\n');
