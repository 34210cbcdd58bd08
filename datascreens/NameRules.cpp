/*
 * Tests typed text without changing it: a strict check for names that become part of a path, and a
 * looser one for free text in a one-line record.
 */
#include "datascreens/NameRules.h"

#include <algorithm>

bool IsSafeName(const std::wstring& name)
{
    if (name.empty() || name.back() == L'.' || name.back() == L' ' || name.back() == L'\t')
        return false;
    if (std::all_of(name.begin(), name.end(), [](wchar_t c) { return c == L'.'; }))
        return false;
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        return c < 0x20 || c == 0x7F || std::wstring_view(L"\\/:*?\"<>|,").find(c) != std::wstring_view::npos;
    });
}

bool HasCommaOrLineBreak(const std::wstring& text)
{
    return text.find_first_of(L",\r\n") != std::wstring::npos;
}
